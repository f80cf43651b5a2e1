/*
 * Checks the field table and the functions that read it: lookup by name, the descriptors, the
 * address of a field's bytes and the walk over the fields. The expected values are written out as
 * literals, so a change to a width, offset or exclusion flag in the table must be repeated here. A
 * field either lies inside the profile record at its place, or has place -1 and lives in a side
 * buffer shared between records.
 */
#include "lib/profile/field_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <filesystem>
#include <cstring>
#include <cstdio>

#include "lib/testing/scratch.h"
#include "lib/testing/streams.h"
#include "lib/console/console.h"
#include "qlwin/layout/control.h"
#include "qlwin/layout/profile.h"
#include "qlwin/layout/screen.h"
#include "qlwin/layout/user.h"
#include "qlwin/qlwin.h"
#include "qlwin/qlwin_admin.h"

namespace {

using qltest::CapturedStream;
using qltest::ScratchDir;

// The mask holds the exclusion flags that make a field unusable for the caller; message is the
// exact text expected on the stream, empty when the lookup succeeds.
struct FindCase {
  const char* name;
  unsigned mask;
  int expected;
  const char* message;
};

// A known name refused by the mask and an unknown name both give -1 and differ only in the
// message. The message echoes the name as typed, so PATH stays in capitals. Nothing is trimmed:
// "type " with its trailing blank is unknown.
TEST(FindField, NamesIgnoreAsciiCaseAndExclusionsRefuse) {
  const FindCase cases[] = {
      {"creator", 0, 0, ""},
      {"TYPE", 0, 1, ""},
      {"CUSTOM01", 0, 11, ""},
      {"Custom02", 0, 12, ""},
      {"custom16", 0, 26, ""},
      {"comment", NotForChange, 27, ""},
      {"location", NotForChange, 28, ""},
      {"Location", NotForImport, -1, "Location is not a valid field for this utility.\n"},
      {"Compound", NotForChange, -1, "Compound is not a valid field for this utility.\n"},
      {"PATH", NotForChange, -1, "PATH is not a valid field for this utility.\n"},
      {"path", NotForImport, 33, ""},
      {"ArcDate", 0, 35, ""},
      {"custom17", 0, -1, "custom17 is not a valid field name.\n"},
      {"", 0, -1, " is not a valid field name.\n"},
      {"type ", 0, -1, "type  is not a valid field name.\n"},
  };
  ScratchDir dir;
  CapturedStream msg(dir / "msg");
  for (const FindCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindField(c.name, c.mask, msg), c.expected);
    // Take also empties the stream, so a case is compared with its own message and not with those
    // of earlier cases.
    EXPECT_EQ(msg.Take(), c.message);
  }
  // Without a stream the refusal is silent but still -1.
  EXPECT_EQ(FindField("nosuch", 0, nullptr), -1);
}

TEST(FieldTable, EntriesAsTabled) {
  struct Row {
    const char* name;
    uint16_t cls;
    int length;
    int place;
    uint16_t validation;
    uint16_t exclusion;
  };
  // Indexes 0 to 10. The length of a text or code field includes its NUL, so name is 71 wide and
  // holds 70 characters; a date is a packed 4-byte number.
  const Row rows[] = {
      {"creator", CodeField, 9, 488, ValidateUser, 0},
      {"type", CodeField, 9, 81, ValidateDocType, 0},
      {"author", CodeField, 9, 6, ValidateUser, 0},
      {"security", CodeField, 66, 15, ValidateSecurity, 0},
      {"application", CodeField, 9, 90, ValidateApplication, 0},
      {"name", TextField, 71, 237, ValidateNone, 0},
      {"datecreated", DateField, 4, 484, ValidateNone, 0},
      {"daterevised", DateField, 4, 497, ValidateNone | BlankFromAllowed, 0},
      {"revisor", CodeField, 9, 501, ValidateUser | BlankFromAllowed, 0},
      {"environment", CodeField, 5, 545, ValidateEnvironment, 0},
      {"status", CodeField, 2, 512, ValidateStatus, 0},
  };
  for (int n = 0; n < 11; ++n) {
    SCOPED_TRACE(n);
    const FieldDescriptor& f = FieldTable[n];
    EXPECT_STREQ(f.name, rows[n].name);
    EXPECT_EQ(f.type, rows[n].cls);
    EXPECT_EQ(f.length, rows[n].length);
    EXPECT_EQ(f.place, rows[n].place);
    EXPECT_EQ(f.validation, rows[n].validation);
    EXPECT_EQ(f.exclusion, rows[n].exclusion);
    EXPECT_EQ(f.side, nullptr);
  }
  // Custom field c has index 10 + c and carries c in the low bits of its type. The 11-byte slots
  // follow one another from offset 308, so custom16 is index 26 at 308 + 11 * 15 = 473.
  for (int c = 1; c <= 16; ++c) {
    const FieldDescriptor& f = FieldTable[10 + c];
    char name[16];
    // This comparison is case-sensitive, unlike FindField, and the table spells the first two
    // names with a capital C.
    std::snprintf(name, sizeof name, c <= 2 ? "Custom%02d" : "custom%02d", c);
    EXPECT_STREQ(f.name, name);
    EXPECT_EQ(f.type, CustomField | c);
    EXPECT_EQ(f.length, 11);
    EXPECT_EQ(f.place, 308 + 11 * (c - 1));
    EXPECT_EQ(f.validation, ValidateCustom | BlankFromAllowed);
    EXPECT_EQ(f.exclusion, 0);
  }
  // Indexes 27 to 35. Comment, Compound and path have place -1 because they are not part of the
  // record.
  const Row tail[] = {
      {"Comment", TextField, 3000, -1, ValidateNone, 0},
      {"Location", TextField, 69, 99, ValidateNone, NotForImport},
      {"File", TextField, 69, 168, ValidateNone, NotForImport},
      {"InUse", CodeField, 2, 510, ValidateInUse, NotForImport},
      {"homeDS", CodeField, 9, 554, ValidateDataset, NotForImport},
      {"Compound", TextField, 140, -1, ValidateNone, NotForChange},
      {"path", TextField, 140, -1, ValidateNone, NotForChange},
      {"ArcDir", TextField, 13, 518, ValidateNone, NotForChange},
      {"ArcDate", DateField, 4, 514, ValidateNone, NotForChange},
  };
  for (int i = 0; i < 9; ++i) {
    int n = 27 + i;
    SCOPED_TRACE(n);
    const FieldDescriptor& f = FieldTable[n];
    EXPECT_STREQ(f.name, tail[i].name);
    EXPECT_EQ(f.type, tail[i].cls);
    EXPECT_EQ(f.length, tail[i].length);
    EXPECT_EQ(f.place, tail[i].place);
    EXPECT_EQ(f.validation, tail[i].validation);
    EXPECT_EQ(f.exclusion, tail[i].exclusion);
    // A field has one home only: the side pointer is set exactly when place is -1.
    EXPECT_EQ(f.side != nullptr, tail[i].place == -1);
  }
  // An empty entry closes the table, so a scan by name can stop at the null pointer.
  EXPECT_EQ(FieldTable[kFieldCount].name, nullptr);
  EXPECT_EQ(FieldTable[kFieldCount].length, 0);
  // Every field in the record fits inside it.
  for (int n = 0; n < kFieldCount; ++n) {
    // Side-buffer fields have no offset to check. Of the others homeDS reaches furthest, to 554 +
    // 9 = 563 of the record's 573 bytes.
    if (FieldTable[n].place >= 0) {
      EXPECT_LE(FieldTable[n].place + FieldTable[n].length, 573) << FieldTable[n].name;
    }
  }
}

// Valid indexes run from 0 to 35. An index outside them gets the unknown kind, a null name or
// length 0, so callers can test the answer instead of the index.
TEST(FieldTable, KindsNamesAndLengths) {
  EXPECT_EQ(FieldValueKind(5), kValueText);
  EXPECT_EQ(FieldValueKind(1), kValueCode);
  EXPECT_EQ(FieldValueKind(6), kValueDate);
  EXPECT_EQ(FieldValueKind(35), kValueDate);
  EXPECT_EQ(FieldValueKind(27), kValueText);
  EXPECT_EQ(FieldValueKind(-1), kValueUnknown);
  EXPECT_EQ(FieldValueKind(36), kValueUnknown);
  EXPECT_STREQ(FieldName(31), "homeDS");
  EXPECT_EQ(FieldName(36), nullptr);
  EXPECT_EQ(FieldLength(3), 66);
  EXPECT_EQ(FieldLength(36), 0);
}

TEST(FieldAddress, RecordPlacesAndSharedSideBuffers) {
  ProfileRecord a{}, b{};
  EXPECT_EQ(FieldAddress(5, &a), reinterpret_cast<char*>(a.bytes + 237));
  EXPECT_EQ(FieldAddress(26, &a), reinterpret_cast<char*>(a.bytes + 473));
  EXPECT_EQ(FieldAddress(36, &a), nullptr);
  // The side buffers exist together from the first use and are the same for
  // every record: a comment set through one record shows in the other.
  char* comment = FieldAddress(27, &a);
  ASSERT_NE(comment, nullptr);
  EXPECT_EQ(comment, CommentBuffer);
  EXPECT_NE(CompoundBuffer, nullptr);
  EXPECT_NE(PathBuffer, nullptr);
  std::snprintf(comment, kCommentBufferSize, "shared text");
  EXPECT_STREQ(FieldAddress(27, &b), "shared text");
  EXPECT_EQ(FieldAddress(32, &b), CompoundBuffer);
  // A side field is found without touching the record, which is why a null record is accepted
  // here.
  EXPECT_EQ(FieldAddress(33, static_cast<ProfileRecord*>(nullptr)), PathBuffer);
}

// Collects what the callback is given. The lambdas capture nothing and reach it through the ctx
// pointer.
struct Visit {
  std::vector<int> numbers;
  std::vector<int> lengths;
};

// Each mask removes four of the 36 fields: NotForChange drops 32 to 35 and NotForImport drops 28
// to 31, so both walks visit 32.
TEST(ForEachField, TableOrderWithoutExcludedFields) {
  ProfileRecord a{}, b{};
  Visit visit;
  ForEachField(
      NotForChange, &a, &b,
      [](int n, int length, ProfileRecord* ra, ProfileRecord* rb, void* ctx) {
        auto* v = static_cast<Visit*>(ctx);
        v->numbers.push_back(n);
        v->lengths.push_back(length);
        EXPECT_NE(ra, rb);
      },
      &visit);
  // This must be an ASSERT, because the loop below indexes both vectors up to 31.
  ASSERT_EQ(visit.numbers.size(), 32u);  // 0..31: Compound, path, ArcDir, ArcDate excluded
  for (int n = 0; n < 32; ++n) {
    EXPECT_EQ(visit.numbers[n], n);
    EXPECT_EQ(visit.lengths[n], FieldLength(n));
  }
  Visit importFields;
  ForEachField(
      NotForImport, &a, &b,
      [](int n, int, ProfileRecord*, ProfileRecord*, void* ctx) {
        static_cast<Visit*>(ctx)->numbers.push_back(n);
      },
      &importFields);
  EXPECT_EQ(importFields.numbers.size(), 32u);
  for (int n : importFields.numbers) EXPECT_TRUE(n < 28 || n > 31) << n;
}

}  // namespace
