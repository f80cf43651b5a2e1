// Cursor semantics of the engine's record operations on a real dataset.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>

#include "qlwin/other_connection_test_support.h"
#include "qlwin/layout/activity.h"
#include "qlwin/layout/application.h"
#include "qlwin/layout/custom_lookup.h"
#include "qlwin/layout/dataset.h"
#include "qlwin/layout/doctype.h"
#include "qlwin/layout/screen.h"
#include "qlwin/layout/screen_access.h"
#include "qlwin/layout/security.h"
#include "qlwin/layout/version.h"
#include "qlwin/layout/workstation.h"
#include "qlwin/engine_test_fixture.h"

namespace {

using Rec = std::vector<unsigned char>;

// How to build the record of rank i of a table so that rank order is key
// order, and how to read the rank back.
struct TableCase {
  // Names the table in SCOPED_TRACE and in Fill's failure message. It has to tell apart two cases
  // on the same table, as the two custom lookup entries do.
  const char* name;
  int table;
  // Number of the key to walk by. make and rank must both follow this key's order, not the order
  // of the table's other keys.
  int key;
  // Record length in bytes. The tests allocate this many zeroed bytes before calling make, so
  // fields that make leaves alone are zero.
  int size;
  // Writes just the key fields for rank i into a zeroed record. It must be the inverse of rank:
  // rank(make(i)) gives i.
  std::function<void(int, unsigned char*)> make;
  std::function<int(const unsigned char*)> rank;
};

// Zero padding to three digits makes text order equal number order: 2 gives K002 and 10 gives
// K010, while unpadded K10 would sort before K2. This holds for i from 0 to 999.
void Code(unsigned char* rec, layout::Field f, int i) {
  char text[16];
  std::snprintf(text, sizeof text, "K%03d", i);
  layout::PutText(rec, f, text);
}
// The + 1 skips the letter K, so K010 reads back as 10. atoi stops at the first byte that is not a
// digit, normally the text's NUL.
int CodeRank(const unsigned char* rec, layout::Field f) {
  return std::atoi(reinterpret_cast<const char*>(rec) + f.offset + 1);
}

// Builds a case for a table whose walked key is a single text code. The lambdas capture the field
// by value because they are called long after this function has returned.
TableCase CodeTable(const char* name, int table, int size, layout::Field code, int key = 1) {
  return TableCase{name, table, key, size, [code](int i, unsigned char* r) { Code(r, code, i); },
                   [code](const unsigned char* r) { return CodeRank(r, code); }};
}

std::vector<TableCase> Cases() {
  namespace p = layout::profile;
  namespace v = layout::version;
  namespace a = layout::activity;
  namespace cl = layout::custom_lookup;
  // Profile rank i becomes document number 1 + i * 70001, so rank 2 is 140003 and (140003 - 1) /
  // 70001 gives 2 again. KeyOrderTest picks entries by their index in this list.
  return {
      // Document numbers above 255 and 65535 catch a little-endian key.
      {"profiles", kTabProfile, 1, p::kSize,
       [](int i, unsigned char* r) { layout::PutU32(r, p::kDocNumber, 1 + i * 70001u); },
       [](const unsigned char* r) { return static_cast<int>((layout::GetU32(r, p::kDocNumber) - 1) / 70001); }},
      CodeTable("users", kTabUser, layout::user::kSize, layout::user::kCode),
      CodeTable("applications", kTabApplication, layout::application::kSize,
                layout::application::kCode),
      CodeTable("doctypes", kTabDocType, layout::doctype::kSize, layout::doctype::kCode),
      CodeTable("screenaccess", kTabScreenAccess, layout::screen_access::kSize,
                layout::screen_access::kCode),
      CodeTable("groups", kTabSecurity, layout::security::kSize, layout::security::kCode),
      CodeTable("workstations", kTabWorkstation, layout::workstation::kSize, layout::workstation::kId),
      CodeTable("datasets", kTabDataset, layout::dataset::kSize, layout::dataset::kCode, 2),
      CodeTable("screens", kTabScreen, layout::screen::kSize, layout::screen::kCode),
      {"versions", kTabVersion, 1, v::kSize,
       [](int i, unsigned char* r) {
         // Three versions per document: rank 4 is document 301 with version 257. Reading back
         // gives (301 - 300) * 3 + (257 - 1) / 256 = 4. The versions 1, 257 and 513 differ in
         // their high byte.
         layout::PutU32(r, v::kDocNumber, 300 + i / 3);
         layout::PutU16(r, v::kVersion, static_cast<uint16_t>(1 + (i % 3) * 256));
       },
       [](const unsigned char* r) {
         return static_cast<int>(layout::GetU32(r, v::kDocNumber) - 300) * 3 +
                (layout::GetU16(r, v::kVersion) - 1) / 256;
       }},
      {"activity", kTabActivity, 1, a::kSize,
       [](int i, unsigned char* r) {
         // Four times per document: rank 6 is document 8 at time 1600, which reads back as 1 * 4 +
         // 600 / 300 = 6.
         layout::PutU32(r, a::kDocNumber, 7 + i / 4);
         layout::PutU32(r, a::kTime, 1000 + (i % 4) * 300);
       },
       [](const unsigned char* r) {
         return static_cast<int>(layout::GetU32(r, a::kDocNumber) - 7) * 4 +
                static_cast<int>(layout::GetU32(r, a::kTime) - 1000) / 300;
       }},
      // Key 1 of the lookups orders by field, qualifier, value; key 3 by field, value, qualifier.
      {"customlookups key 1", kTabCustomLookup, 1, cl::kSize,
       [](int i, unsigned char* r) {
         // Six lookups per field number, two qualifiers with three values each. Rank 10 is field
         // 2, qualifier K001, value K001, and reads back as 6 + 3 + 1.
         layout::PutU8(r, cl::kFieldNumber, static_cast<uint8_t>(1 + i / 6));
         Code(r, cl::kQualifier, (i / 3) % 2);
         Code(r, cl::kValue, i % 3);
       },
       [](const unsigned char* r) {
         return (layout::GetU8(r, cl::kFieldNumber) - 1) * 6 + CodeRank(r, cl::kQualifier) * 3 +
                CodeRank(r, cl::kValue);
       }},
      {"customlookups key 3", kTabCustomLookup, 3, cl::kSize,
       [](int i, unsigned char* r) {
         // The same scheme with value and qualifier exchanged, so the value is the slower-changing
         // part. Rank 8 is field 2, value K000, qualifier K002, and reads back as 6 + 0 + 2.
         layout::PutU8(r, cl::kFieldNumber, static_cast<uint8_t>(1 + i / 6));
         Code(r, cl::kValue, (i / 3) % 2);
         Code(r, cl::kQualifier, i % 3);
       },
       [](const unsigned char* r) {
         return (layout::GetU8(r, cl::kFieldNumber) - 1) * 6 + CodeRank(r, cl::kValue) * 3 +
                CodeRank(r, cl::kQualifier);
       }},
  };
}

// Adds table filling to the engine fixture. Fill returns void because ASSERT_EQ needs a void
// function, and a failed assertion there ends Fill but not the test that called it.
class RecordsTest : public EngineTest {
 protected:
  // Inserts ranks 0..n-1 in a shuffled order.
  void Fill(const TableCase& c, int n) {
    std::vector<int> order(n);
    for (int i = 0; i < n; ++i) order[i] = i;
    // Shuffling keeps insertion order apart from key order, so a walk that merely followed
    // insertion order would fail. The fixed seed makes the sequence repeatable with a given
    // standard library.
    std::shuffle(order.begin(), order.end(), std::mt19937(42));
    for (int i : order) {
      Rec r(c.size, 0);
      c.make(i, r.data());
      ASSERT_EQ(EngInsert(c.table, r.data()), 0) << c.name << " rank " << i;
    }
  }
};

// The parameter is an index into Cases(), which is built anew inside the test, so no TableCase
// with its std::function members has to be a gtest parameter.
class KeyOrderTest : public RecordsTest, public ::testing::WithParamInterface<int> {};

TEST_P(KeyOrderTest, EveryTableWalksInKeyOrderBothWaysAndStopsAtItsEnds) {
  {
    // Copies the entry, since the vector returned by Cases() is destroyed at the end of this
    // statement.
    const TableCase c = Cases()[GetParam()];
    SCOPED_TRACE(c.name);
    // Enough ranks to cross several groups in the compound keys: six documents with three versions
    // each, and three field numbers with six lookups each.
    const int n = 18;
    // The users table already holds TESTER, which sorts after every K code.
    int extra = c.table == kTabUser ? 1 : 0;
    Fill(c, n);
    Rec r(c.size, 0);
    // The record serves as both input and output: GetEqual takes the key from it, and each later
    // step overwrites it with the record found.
    c.make(0, r.data());
    ASSERT_EQ(EngGetEqual(c.table, c.key, r.data()), 0);
    for (int i = 1; i < n; ++i) {
      ASSERT_EQ(EngGetNext(c.table, c.key, r.data()), 0) << i;
      EXPECT_EQ(c.rank(r.data()), i);
    }
    // For users this steps over TESTER, so the next call really is at the end of the table. For
    // other tables the loop does nothing.
    for (int i = 0; i < extra; ++i) ASSERT_EQ(EngGetNext(c.table, c.key, r.data()), 0);
    EXPECT_EQ(EngGetNext(c.table, c.key, r.data()), -1);
    EXPECT_EQ(EngGetLastError(), kEngNoNext);
    // The failure code is reported twice, through EngGetLastError and through errno, and both must
    // agree.
    EXPECT_EQ(errno, kEngNoNext);
    // From the end backwards.
    ASSERT_EQ(EngGetLast(c.table, c.key, r.data()), 0);
    // In the users table GetLast lands on TESTER, so one step back is needed to reach rank 17.
    for (int i = 0; i < extra; ++i) ASSERT_EQ(EngGetPrev(c.table, c.key, r.data()), 0);
    EXPECT_EQ(c.rank(r.data()), n - 1);
    for (int i = n - 2; i >= 0; --i) {
      ASSERT_EQ(EngGetPrev(c.table, c.key, r.data()), 0) << i;
      EXPECT_EQ(c.rank(r.data()), i);
    }
    // The loop ended on rank 0, so this step has nowhere to go and must fail without moving the
    // cursor, which the GetNext below confirms.
    EXPECT_EQ(EngGetPrev(c.table, c.key, r.data()), -1);
    EXPECT_EQ(EngGetLastError(), kEngBeginningOfFile);
    EXPECT_EQ(errno, kEngBeginningOfFile);
    // The cursor stayed on the first record: forward again gives the second.
    ASSERT_EQ(EngGetNext(c.table, c.key, r.data()), 0);
    EXPECT_EQ(c.rank(r.data()), 1);
  }
}

// Range excludes its upper end, so the indexes run from 0 to size - 1 and an entry added to
// Cases() is run without a change here.
INSTANTIATE_TEST_SUITE_P(AllTables, KeyOrderTest,
                         ::testing::Range(0, static_cast<int>(Cases().size())));

// GetGreater takes no key number. It goes on from the key that the preceding GetEqual sought in
// vain, which is why each GetGreater here directly follows a failed GetEqual.
TEST_F(RecordsTest, GetGreaterAfterAFailedGetEqualLandsOnTheNextKey) {
  for (uint32_t doc : {10u, 20u, 30u}) ASSERT_EQ(EngInsert(kTabProfile, Profile(doc).data()), 0);
  struct Case {
    uint32_t sought;
    int result;
    // Compared just when result is 0; the 0 in the last case is a filler.
    uint32_t found;
  } cases[] = {{0, 0, 10}, {15, 0, 20}, {29, 0, 30}, {31, -1, 0}};
  // With 10, 20 and 30 stored, the probes fall before the first key, between two keys, just below
  // the last and past the end. Seeking 31 finds nothing greater and gives kEngNoNext.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sought);
    Rec r = Profile(c.sought);
    ASSERT_EQ(EngGetEqual(kTabProfile, 1, r.data()), -1);
    EXPECT_EQ(EngGetLastError(), kEngNotFound);
    EXPECT_EQ(DocOf(r), c.sought) << "a failed read leaves the record";
    EXPECT_EQ(EngGetGreater(kTabProfile, r.data()), c.result);
    if (c.result == 0) {
      EXPECT_EQ(DocOf(r), c.found);
    } else {
      EXPECT_EQ(EngGetLastError(), kEngNoNext);
    }
  }
  // The walk goes on from the record GetGreater found.
  Rec r = Profile(11);
  // 11 is missing, GetGreater moves to 20, and GetNext from there must give 30.
  ASSERT_EQ(EngGetEqual(kTabProfile, 1, r.data()), -1);
  ASSERT_EQ(EngGetGreater(kTabProfile, r.data()), 0);
  ASSERT_EQ(EngGetNext(kTabProfile, 1, r.data()), 0);
  EXPECT_EQ(DocOf(r), 30u);
}

TEST_F(RecordsTest, GetGreaterUsesTheKeyOfTheFailedGetEqual) {
  namespace v = layout::version;
  auto version = [](uint32_t doc, uint16_t ver) {
    Rec r(v::kSize, 0);
    layout::PutU32(r.data(), v::kDocNumber, doc);
    layout::PutU16(r.data(), v::kVersion, ver);
    return r;
  };
  ASSERT_EQ(EngInsert(kTabVersion, version(5, 3).data()), 0);
  ASSERT_EQ(EngInsert(kTabVersion, version(5, 4).data()), 0);
  ASSERT_EQ(EngInsert(kTabVersion, version(6, 1).data()), 0);
  // A history whose first record is version 3 starts at version 3.
  Rec r = version(5, 1);
  // The sought key is document 5, version 1. The next greater one is document 5, version 3, ahead
  // of version 4 and of document 6.
  ASSERT_EQ(EngGetEqual(kTabVersion, 1, r.data()), -1);
  ASSERT_EQ(EngGetGreater(kTabVersion, r.data()), 0);
  EXPECT_EQ(layout::GetU16(r.data(), v::kVersion), 3);
  // Custom lookup checked without a qualifier: key 3 with a zero qualifier.
  namespace cl = layout::custom_lookup;
  Rec l(cl::kSize, 0);
  layout::PutU8(l.data(), cl::kFieldNumber, 2);
  layout::PutText(l.data(), cl::kValue, "BOSTON");
  layout::PutText(l.data(), cl::kQualifier, "MA");
  ASSERT_EQ(EngInsert(kTabCustomLookup, l.data()), 0);
  Rec q(cl::kSize, 0);
  layout::PutU8(q.data(), cl::kFieldNumber, 2);
  layout::PutText(q.data(), cl::kValue, "BOSTON");
  // The probe's qualifier is still all zero bytes, so it sorts before MA under the same field and
  // value. The exact read misses and GetGreater finds the BOSTON record.
  ASSERT_EQ(EngGetEqual(kTabCustomLookup, 3, q.data()), -1);
  ASSERT_EQ(EngGetGreater(kTabCustomLookup, q.data()), 0);
  EXPECT_TRUE(layout::TextIs(q.data(), cl::kQualifier, "MA"));
}

TEST_F(RecordsTest, DuplicatesOfTheCompoundKeyComeInDocumentNumberOrder) {
  // Inserted out of order, with other compounds around them.
  for (uint32_t doc : {90u, 12u, 400u, 55u}) ASSERT_EQ(EngInsert(kTabProfile, Profile(doc, 7).data()), 0);
  ASSERT_EQ(EngInsert(kTabProfile, Profile(5, 6).data()), 0);
  ASSERT_EQ(EngInsert(kTabProfile, Profile(3, 8).data()), 0);
  // Key 2 is the compound number, so the document number 0 in this probe does not keep GetEqual
  // from matching. It lands on the first duplicate, document 12.
  Rec r = Profile(0, 7);
  ASSERT_EQ(EngGetEqual(kTabProfile, 2, r.data()), 0);
  std::vector<uint32_t> seen{DocOf(r)};
  // The walk does not stop by itself at the last duplicate, so the loop checks the compound
  // number. It leaves the record on compound 8, document 3, where the backward steps begin.
  while (EngGetNext(kTabProfile, 2, r.data()) == 0 &&
         layout::GetU32(r.data(), layout::profile::kCompoundNumber) == 7)
    seen.push_back(DocOf(r));
  EXPECT_EQ(seen, (std::vector<uint32_t>{12, 55, 90, 400}));
  EXPECT_EQ(DocOf(r), 3u) << "the walk went on to the next compound";
  // Backwards over duplicates too.
  ASSERT_EQ(EngGetPrev(kTabProfile, 2, r.data()), 0);
  EXPECT_EQ(DocOf(r), 400u);
  ASSERT_EQ(EngGetPrev(kTabProfile, 2, r.data()), 0);
  EXPECT_EQ(DocOf(r), 90u);
  // Changing the key of the walk continues from the current record.
  ASSERT_EQ(EngGetNext(kTabProfile, 1, r.data()), 0);
  EXPECT_EQ(DocOf(r), 400u);
}

TEST_F(RecordsTest, DeleteLeavesTheCursorBetweenTheNeighbours) {
  for (uint32_t doc : {1u, 2u, 3u}) ASSERT_EQ(EngInsert(kTabProfile, Profile(doc).data()), 0);
  Rec r = Profile(2);
  ASSERT_EQ(EngGetEqual(kTabProfile, 1, r.data()), 0);
  // EngDelete is given no record: it removes the one under the cursor, so the GetEqual before it
  // decides what goes.
  ASSERT_EQ(EngDelete(kTabProfile), 0);
  EXPECT_EQ(EngDelete(kTabProfile), -1) << "nothing is under the cursor any more";
  EXPECT_EQ(EngGetLastError(), kEngNoPrior);
  // The gap left by document 2 still has a position, so the walk can go on to 3 without a new
  // GetEqual.
  ASSERT_EQ(EngGetNext(kTabProfile, 1, r.data()), 0);
  EXPECT_EQ(DocOf(r), 3u);
  // The record now holds document 3, so this puts the cursor on it. After the delete, GetPrev
  // tests the gap from the other side and gives 1.
  ASSERT_EQ(EngGetEqual(kTabProfile, 1, r.data()), 0);
  ASSERT_EQ(EngDelete(kTabProfile), 0);
  ASSERT_EQ(EngGetPrev(kTabProfile, 1, r.data()), 0);
  EXPECT_EQ(DocOf(r), 1u);
  Rec gone = Profile(2);
  EXPECT_EQ(EngGetEqual(kTabProfile, 1, gone.data()), -1);
  EXPECT_EQ(EngGetLastError(), kEngNotFound);
}

TEST_F(RecordsTest, DeleteAndWalkWithoutACursorOrWithBadArgumentsFail) {
  Rec r = Profile(1);
  // With no cursor set, the code depends on the call: GetNext and Delete report kEngNoPrior, while
  // GetPrev reports kEngBeginningOfFile, as GetLast does on an empty table.
  EXPECT_EQ(EngGetNext(kTabProfile, 1, r.data()), -1);
  EXPECT_EQ(EngGetLastError(), kEngNoPrior);
  EXPECT_EQ(EngGetPrev(kTabProfile, 1, r.data()), -1);
  EXPECT_EQ(EngGetLastError(), kEngBeginningOfFile);
  EXPECT_EQ(EngDelete(kTabProfile), -1);
  EXPECT_EQ(EngGetLastError(), kEngNoPrior);
  EXPECT_EQ(EngGetLast(kTabProfile, 1, r.data()), -1) << "empty table";
  EXPECT_EQ(EngGetLastError(), kEngBeginningOfFile);
  EXPECT_EQ(EngGetEqual(9, 1, r.data()), -1) << "no table 9";
  EXPECT_EQ(EngGetLastError(), kEngInvalidParam);
  EXPECT_EQ(EngGetEqual(kTabProfile, 3, r.data()), -1) << "profiles have no key 3";
  EXPECT_EQ(EngGetLastError(), kEngInvalidParam);
}

TEST_F(RecordsTest, InsertRefusesADuplicatePrimaryKeyAndStoresNothing) {
  ASSERT_EQ(EngInsert(kTabProfile, Profile(8).data()), 0);
  // Same document number but another name, so reading the name back shows which of the two records
  // was kept.
  Rec other = Profile(8);
  layout::PutText(other.data(), layout::profile::kName, "other");
  EXPECT_EQ(EngInsert(kTabProfile, other.data()), -1);
  EXPECT_EQ(EngGetLastError(), kEngDuplicateKey);
  Rec r = Profile(8);
  ASSERT_EQ(EngGetEqual(kTabProfile, 1, r.data()), 0);
  EXPECT_TRUE(layout::TextIs(r.data(), layout::profile::kName, "doc"));
  EXPECT_EQ(EngCountRecords(kTabProfile), 1);
  // Bytes after a text's NUL do not make a second key.
  unsigned char u[layout::user::kSize] = {};
  layout::PutText(u, layout::user::kCode, "TESTER");
  // TESTER takes six bytes and its NUL the seventh, so index 7 lies just past the NUL. This relies
  // on the code field starting at the beginning of the record.
  u[7] = 'X';
  EXPECT_EQ(EngInsert(kTabUser, u), -1);
  EXPECT_EQ(EngGetLastError(), kEngDuplicateKey);
}

TEST_F(RecordsTest, UpdateRewritesOnlyTheRecordAsReadAndMayChangeKeys) {
  ASSERT_EQ(EngInsert(kTabProfile, Profile(1, 0).data()), 0);
  ASSERT_EQ(EngInsert(kTabProfile, Profile(2, 0).data()), 0);
  Rec read = Profile(1);
  ASSERT_EQ(EngGetEqual(kTabProfile, 1, read.data()), 0);
  Rec changed = read;
  layout::PutU32(changed.data(), layout::profile::kCompoundNumber, 44);
  // QL_update takes the record as it was read, then the new contents. The first is compared with
  // what is stored before anything is written.
  ASSERT_EQ(QL_update(kTabProfile, read.data(), changed.data()), 0);
  Rec r = Profile(0, 44);
  ASSERT_EQ(EngGetEqual(kTabProfile, 2, r.data()), 0) << "the new key finds it";
  EXPECT_EQ(DocOf(r), 1u);
  // A second writer with the old record as read loses, and writes nothing.
  Rec late = read;
  layout::PutText(late.data(), layout::profile::kName, "late");
  // The stored record now has compound number 44 while read still has 0, so the comparison fails
  // with kEngChangedByOther.
  EXPECT_EQ(QL_update(kTabProfile, read.data(), late.data()), -1);
  EXPECT_EQ(EngGetLastError(), kEngChangedByOther);
  // The record still carries document number 1 from the read by key 2, so it can serve as the
  // probe for key 1.
  ASSERT_EQ(EngGetEqual(kTabProfile, 1, r.data()), 0);
  EXPECT_TRUE(layout::TextIs(r.data(), layout::profile::kName, "doc"));
  // A new document number that another profile has: refused.
  Rec renumbered = r;
  layout::PutU32(renumbered.data(), layout::profile::kDocNumber, 2);
  EXPECT_EQ(QL_update(kTabProfile, r.data(), renumbered.data()), -1);
  EXPECT_EQ(EngGetLastError(), kEngDuplicateKey);
  // A record that is gone.
  Rec ghost = Profile(77);
  EXPECT_EQ(QL_update(kTabProfile, ghost.data(), ghost.data()), -1);
  EXPECT_EQ(EngGetLastError(), kEngNotFound);
}

// Rewriting the current record must not disturb the cursor. If an update moved or lost it, GetNext
// would skip, repeat or fail, and the count would differ from 50.
TEST_F(RecordsTest, AReadRewriteWalkVisitsEveryRecordOnce) {
  for (uint32_t doc = 1; doc <= 50; ++doc) ASSERT_EQ(EngInsert(kTabProfile, Profile(doc).data()), 0);
  Rec r = Profile(1);
  int visited = 0;
  int rc = EngGetEqual(kTabProfile, 1, r.data());
  while (rc == 0) {
    Rec changed = r;
    layout::PutText(changed.data(), layout::profile::kType, "MEMO");
    ASSERT_EQ(QL_update(kTabProfile, r.data(), changed.data()), 0);
    ++visited;
    rc = EngGetNext(kTabProfile, 1, r.data());
  }
  EXPECT_EQ(visited, 50);
  ASSERT_EQ(EngGetLast(kTabProfile, 1, r.data()), 0);
  EXPECT_TRUE(layout::TextIs(r.data(), layout::profile::kType, "MEMO"));
}

TEST_F(RecordsTest, DeletingAProfileTakesItsCommentAndVersionsButKeepsItsActivity) {
  namespace v = layout::version;
  namespace a = layout::activity;
  ASSERT_EQ(EngInsert(kTabProfile, Profile(4).data()), 0);
  ASSERT_EQ(EngInsert(kTabProfile, Profile(5).data()), 0);
  for (uint32_t doc : {4u, 5u}) {
    Rec ver(v::kSize, 0);
    layout::PutU32(ver.data(), v::kDocNumber, doc);
    layout::PutU16(ver.data(), v::kVersion, 1);
    ASSERT_EQ(EngInsert(kTabVersion, ver.data()), 0);
    char one[1];
    // Succeeds although no comment has been added yet. The last argument is the buffer size; the
    // third is 1 here, ahead of the write, and 0 in the plain reads further down.
    ASSERT_EQ(EngGetComment(doc, one, 1, 1), 0);
    ASSERT_EQ(EngAddComment(doc, "a comment"), 0);
  }
  Rec r = Profile(4);
  ASSERT_EQ(EngGetEqual(kTabProfile, 1, r.data()), 0);
  ASSERT_EQ(EngDelete(kTabProfile), 0);
  Rec ver(v::kSize, 0);
  layout::PutU32(ver.data(), v::kDocNumber, 4);
  layout::PutU16(ver.data(), v::kVersion, 1);
  EXPECT_EQ(EngGetEqual(kTabVersion, 1, ver.data()), -1);
  // Only the document number changes. The failed read left the record alone, so version 1 is still
  // in it.
  layout::PutU32(ver.data(), v::kDocNumber, 5);
  EXPECT_EQ(EngGetEqual(kTabVersion, 1, ver.data()), 0) << "the neighbour keeps its version";
  char text[100];
  EXPECT_EQ(EngGetComment(4, text, 0, sizeof text), -1);
  EXPECT_EQ(EngGetLastError(), kEngNotFound);
  ASSERT_EQ(EngGetComment(5, text, 0, sizeof text), 0);
  EXPECT_STREQ(text, "a comment");
  // Activity of document 4, in the order written.
  Rec act(a::kSize, 0);
  layout::PutU32(act.data(), a::kDocNumber, 4);
  std::vector<std::string> texts;
  int rc = EngGetEqual(kTabActivity, 1, act.data());
  // The probe has time 0, and the key orders by document, then time. If no entry has exactly that
  // key, GetGreater gives the first later one, normally the oldest entry of document 4.
  if (rc != 0) rc = EngGetGreater(kTabActivity, act.data());
  // The document check ends the walk where entries of another document begin.
  while (rc == 0 && layout::GetU32(act.data(), a::kDocNumber) == 4) {
    texts.push_back(std::string(layout::FieldPtr(act.data(), a::kText)));
    EXPECT_TRUE(layout::TextIs(act.data(), a::kUser, "TESTER"));
    rc = EngGetNext(kTabActivity, 1, act.data());
  }
  // The list is compared whole, so a missing, extra or reordered entry fails. It also shows that
  // adding a version or a comment is logged under the document's number.
  EXPECT_EQ(texts, (std::vector<std::string>{"Profile added", "Version 1 added", "Comment changed",
                                             "Profile deleted"}));
}

TEST_F(RecordsTest, RawCallsWriteNoActivity) {
  ASSERT_EQ(EngRawInsert(kTabProfile, Profile(9).data()), 0);
  Rec p = Profile(9);
  layout::PutText(p.data(), layout::profile::kName, "renamed");
  // Unlike QL_update, this takes no record as read, so there is no check for a change by someone
  // else. A record that does not exist still gives kEngNotFound, as the end of the test shows.
  ASSERT_EQ(EngRawUpdate(kTabProfile, p.data()), 0);
  Rec r = Profile(9);
  ASSERT_EQ(EngGetEqual(kTabProfile, 1, r.data()), 0);
  EXPECT_TRUE(layout::TextIs(r.data(), layout::profile::kName, "renamed"));
  EXPECT_EQ(EngCountRecords(kTabActivity), 0);
  Rec ghost = Profile(10);
  EXPECT_EQ(EngRawUpdate(kTabProfile, ghost.data()), -1);
  EXPECT_EQ(EngGetLastError(), kEngNotFound);
}

TEST_F(RecordsTest, TheIntegrityCheckFindsAKeyThatDisagreesWithItsRecord) {
  for (uint32_t doc = 1; doc <= 3; ++doc) ASSERT_EQ(EngInsert(kTabProfile, Profile(doc, 5).data()), 0);
  std::vector<std::string> problems;
  // The lambda captures nothing, so it can be passed as a plain function pointer; the vector
  // travels through ctx instead. Each text is copied into a std::string.
  auto collect = [](void* ctx, const char* text) {
    static_cast<std::vector<std::string>*>(ctx)->push_back(text);
  };
  // The return value is the number of problems found. This first run shows that the data is
  // consistent before the damage is done.
  EXPECT_EQ(EngCheckDataset(collect, &problems), 0);
  // The dataset is closed while the other connection writes, then opened again for the second
  // check.
  ASSERT_EQ(EngCloseDataset(), 0);
  // Damage one key column behind the engine's back.
  ASSERT_EQ(OtherConnection(dir_, "UPDATE profiles SET k2 = 99 WHERE id = 2"), "");
  ASSERT_EQ(Open(nullptr), 0);
  EXPECT_EQ(EngCheckDataset(collect, &problems), 1);
  // ASSERT rather than EXPECT, because problems[0] below must exist.
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("profiles row 2: key 2"), std::string::npos) << problems[0];
}

}  // namespace
