// The dataset identity, move records and the synced commit.
#include <sqlite3.h>
#include <stdlib.h>

#include <cstring>

#include "qlwin/engine_test_fixture.h"
#include "qlwin/qlwin_move.h"

namespace {

// Exercises the engine's dataset identity, its records of moved documents, document number peeking
// and the synced commit, against the dataset that the EngineTest fixture provides. Tests insert
// profiles first, since a move record is refused for a document without one, then put records and
// read them back through the engine's own view. CommittedMoves looks at the same database from
// outside the engine, so a test can tell a pending write from a committed one.
class MovesTest : public EngineTest {
 protected:
  static MoveRecord Record(uint32_t doc, const char* source, uint32_t sourceDoc,
                           const char* fingerprint = "abc", int complete = 1) {
    MoveRecord r;
    r.doc = doc;
    std::snprintf(r.source, sizeof r.source, "%s", source);
    r.sourceDoc = sourceDoc;
    // The fingerprint goes in without a terminator, so its length is carried only by
    // fingerprintSize and readers must build the value from that size.
    r.fingerprintSize = static_cast<int>(std::strlen(fingerprint));
    std::memcpy(r.fingerprint, fingerprint, static_cast<size_t>(r.fingerprintSize));
    r.complete = complete;
    return r;
  }

  // The doc of the move record of (source, sourceDoc), 0 when there is none.
  static uint32_t Found(const char* source, uint32_t sourceDoc) {
    MoveRecord r;
    // Any failure reads as 0, so an engine error looks the same as a missing record here.
    if (EngFindMoveRecord(source, sourceDoc, &r) != 0) return 0;
    return r.doc;
  }

  // Rows in the moves table, seen by a connection of its own (what is
  // committed); the table itself comes with the first record.
  int CommittedMoves() {
    sqlite3* db = nullptr;
    if (sqlite3_open((dir_ + "/dataset.db").c_str(), &db) != SQLITE_OK) return -1;
    sqlite3_stmt* s = nullptr;
    int n = 0;
    // Before the first record is committed the table does not exist, the prepare fails and n stays
    // 0; only a failed open gives -1. The finalize below accepts the null statement this leaves.
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM moves", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
      n = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return n;
  }
};

TEST_F(MovesTest, ADatasetGetsItsIdentityOnceAndKeepsIt) {
  char id[kDatasetIdSize];
  // With a last argument of 0 the call only looks, so a new dataset reports not found; with 1 it
  // creates the identity.
  EXPECT_EQ(EngDatasetId(id, sizeof id, 0), -1);
  EXPECT_EQ(EngGetLastError(), kEngNotFound);
  ASSERT_EQ(EngDatasetId(id, sizeof id, 1), 0);
  EXPECT_EQ(std::strlen(id), 32u);
  EXPECT_EQ(std::strspn(id, "0123456789abcdef"), 32u);
  ASSERT_EQ(EngCloseDataset(), 0);
  // Closing and opening again shows that the identity is stored in the dataset and not just held
  // by the process.
  ASSERT_EQ(Open(nullptr), 0);
  char again[kDatasetIdSize];
  ASSERT_EQ(EngDatasetId(again, sizeof again, 0), 0);
  EXPECT_STREQ(again, id);
  ASSERT_EQ(EngCloseDataset(), 0);
  std::string other = root_ + "/other";
  ASSERT_EQ(EngCreateDataset(other.c_str(), nullptr), 0);
  ASSERT_EQ(EngOpenDataset(other.c_str(), strings_.c_str(), nullptr, nullptr), 0);
  ASSERT_EQ(EngDatasetId(again, sizeof again, 1), 0);
  EXPECT_STRNE(again, id);
  // The identity exists by now, so the refusal comes from the buffer being one byte short.
  EXPECT_EQ(EngDatasetId(again, kDatasetIdSize - 1, 0), -1);
  EXPECT_EQ(EngGetLastError(), kEngInvalidParam);
}

TEST_F(MovesTest, AMoveRecordIsFoundBySourceAndReplacedByALaterCopy) {
  EXPECT_EQ(Found("src", 5), 0u);  // no table yet
  for (uint32_t d : {100u, 101u}) ASSERT_EQ(EngInsert(kTabProfile, Profile(d).data()), 0);
  MoveRecord r = Record(100, "src", 5, "first", 0);
  ASSERT_EQ(EngPutMoveRecord(&r), 0);
  MoveRecord got;
  ASSERT_EQ(EngFindMoveRecord("src", 5, &got), 0);
  EXPECT_EQ(got.doc, 100u);
  EXPECT_EQ(got.sourceDoc, 5u);
  EXPECT_STREQ(got.source, "src");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(got.fingerprint), got.fingerprintSize), "first");
  EXPECT_EQ(got.complete, 0);
  EXPECT_EQ(Found("src", 6), 0u);
  EXPECT_EQ(Found("other", 5), 0u);
  // The copy completed: the same document's record again.
  r.complete = 1;
  ASSERT_EQ(EngPutMoveRecord(&r), 0);
  ASSERT_EQ(EngFindMoveRecord("src", 5, &got), 0);
  EXPECT_EQ(got.complete, 1);
  // A later copy of the same source document takes the record over.
  MoveRecord later = Record(101, "src", 5, "second");
  // The key is the pair of source and source document: document 100 held ("src", 5), and after
  // this put the same pair leads to 101.
  ASSERT_EQ(EngPutMoveRecord(&later), 0);
  EXPECT_EQ(Found("src", 5), 101u);
  // Only profiles that exist get records; bad records are refused.
  MoveRecord none = Record(999, "src", 7);
  EXPECT_EQ(EngPutMoveRecord(&none), -1);
  EXPECT_EQ(EngGetLastError(), kEngNotFound);
  MoveRecord bad = Record(100, "", 8);
  EXPECT_EQ(EngPutMoveRecord(&bad), -1);
  EXPECT_EQ(EngGetLastError(), kEngInvalidParam);
}

TEST_F(MovesTest, AMoveRecordGoesWithItsProfile) {
  for (uint32_t d : {200u, 201u}) ASSERT_EQ(EngInsert(kTabProfile, Profile(d).data()), 0);
  MoveRecord a = Record(200, "src", 1), b = Record(201, "src", 2);
  ASSERT_EQ(EngPutMoveRecord(&a), 0);
  ASSERT_EQ(EngPutMoveRecord(&b), 0);
  Rec p = Profile(200);
  // The read makes this profile the current record, which the delete then acts on, as it takes no
  // key.
  ASSERT_EQ(EngGetEqual(kTabProfile, 1, p.data()), 0);
  ASSERT_EQ(EngDelete(kTabProfile), 0);
  EXPECT_EQ(Found("src", 1), 0u);
  // A new number is another document: the record does not follow it.
  Rec q = Profile(201);
  ASSERT_EQ(EngGetEqual(kTabProfile, 1, q.data()), 0);
  Rec changed = q;
  layout::PutU32(changed.data(), layout::profile::kDocNumber, 202);
  ASSERT_EQ(QL_update(kTabProfile, q.data(), changed.data()), 0);
  EXPECT_EQ(Found("src", 2), 0u);
}

TEST_F(MovesTest, AMoveRecordIsCommittedWithItsGroupOrNotAtAll) {
  ASSERT_EQ(EngInsert(kTabProfile, Profile(300).data()), 0);
  // Committing the profile first means the rolled-back batch takes away only the move record, so
  // the second put still finds document 300.
  ASSERT_EQ(EngCommit(), 0);
  ASSERT_EQ(EngBeginBatch(), 0);
  MoveRecord r = Record(300, "src", 3);
  ASSERT_EQ(EngPutMoveRecord(&r), 0);
  ASSERT_EQ(EngEndBatch(0), 0);
  EXPECT_EQ(Found("src", 3), 0u);
  ASSERT_EQ(EngPutMoveRecord(&r), 0);
  // The put succeeded, but a second connection sees no row until the synced commit.
  EXPECT_EQ(CommittedMoves(), 0);
  ASSERT_EQ(EngSyncCommit(), 0);
  EXPECT_EQ(CommittedMoves(), 1);
  EXPECT_EQ(EngPendingWrites(), 0);
}

TEST_F(MovesTest, APeekAtTheNextNumberDrawsNothing) {
  ASSERT_EQ(EngInsert(kTabProfile, Profile(41).data()), 0);
  uint32_t peeked = 0, drawn = 0;
  ASSERT_EQ(EngPeekDocNumber(&peeked), 0);
  EXPECT_EQ(peeked, 42u);
  // A second peek giving 42 again proves that the first one used nothing up.
  ASSERT_EQ(EngPeekDocNumber(&peeked), 0);
  EXPECT_EQ(peeked, 42u);
  ASSERT_EQ(EngNewDocNumber(&drawn), 0);
  EXPECT_EQ(drawn, 42u);
  // A deleted number is never drawn again, and the peek knows it.
  Rec p = Profile(50);
  ASSERT_EQ(EngInsert(kTabProfile, p.data()), 0);
  ASSERT_EQ(EngGetEqual(kTabProfile, 1, p.data()), 0);
  ASSERT_EQ(EngDelete(kTabProfile), 0);
  ASSERT_EQ(EngPeekDocNumber(&peeked), 0);
  ASSERT_EQ(EngNewDocNumber(&drawn), 0);
  EXPECT_EQ(peeked, drawn);
  // The highest number ever used counts, not the highest remaining: 50 was inserted and deleted,
  // so the next is 51 and not 43.
  EXPECT_EQ(drawn, 51u);
}

TEST_F(MovesTest, AFailedSyncCommitsNothing) {
  ASSERT_EQ(EngInsert(kTabProfile, Profile(400).data()), 0);
  ASSERT_EQ(EngCommit(), 0);
  MoveRecord r = Record(400, "src", 4);
  ASSERT_EQ(EngPutMoveRecord(&r), 0);
  // The fault hits the first EngSyncCommit only; the second succeeds with the variable still set.
  setenv("QL_FAULT", "EngSyncCommit:1:-1:-107", 1);
  EngFaultReset();
  EXPECT_EQ(EngSyncCommit(), -1);
  EXPECT_EQ(EngGetLastError(), kEngIoError);
  // The failed commit keeps the write pending, so the retry commits the same record without
  // another put.
  EXPECT_GT(EngPendingWrites(), 0);
  EXPECT_EQ(EngSyncCommit(), 0);
  EXPECT_EQ(CommittedMoves(), 1);
}

}  // namespace
