/*
 * Tests the change of a record in memory and the success log, without a dataset or a document
 * walk. A table of cases runs ApplyChange by kind of value, and two smaller tests pin down what it
 * must leave alone and where a long result is cut. The log test works through the global change
 * table and success stream, so it empties the one and restores the other when done.
 */
#include "change/chg_document.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lib/profile/profile.h"
#include "lib/program/program.h"
#include "lib/testing/scratch.h"
#include "lib/testing/streams.h"

namespace {

namespace lp = layout::profile;

// Builds an entry in the form ShowChanges would leave it. For a date the caller gives both the
// text and its packed number, since nothing here derives one from the other. The texts must fit
// the entry's buffers.
ChangeEntry Entry(int field, const char* from, const char* to, int32_t fromValue = 0,
                  int32_t toValue = 0) {
  ChangeEntry e{};
  e.field = static_cast<int16_t>(field);
  std::strcpy(e.from, from);
  std::strcpy(e.to, to);
  e.fromValue = fromValue;
  e.toValue = toValue;
  return e;
}

// The rest of the record is zero, so an empty text or a `revised` of 0 gives a field that was not
// filled in.
ProfileRecord Profile(const char* type, const char* name, PackedDate revised) {
  ProfileRecord p{};
  layout::PutText(p.bytes, lp::kType, type);
  layout::PutText(p.bytes, lp::kName, name);
  layout::PutU32(p.bytes, lp::kDateRevised, revised);
  return p;
}

// One row holds a change, the record before it and the record after. The After columns are
// compared for refused changes too, which shows that those left the fields alone.
struct ApplyCase {
  const char* what;
  ChangeEntry entry;
  int kind;
  const char* type;
  const char* name;
  PackedDate revised;
  bool applied;
  const char* typeAfter;
  const char* nameAfter;
  PackedDate revisedAfter;
};

TEST(ApplyChange, ByValueKind) {
  // Month, day, year: these are the packed forms of 01/05/94 and 02/01/95 in the rows below.
  const PackedDate jan5 = MakeDate(1, 5, 1994), feb1 = MakeDate(2, 1, 1995);
  const ApplyCase cases[] = {
      {"code equal", Entry(FN_TYPE, "MEMO", "LETTER"), kValueCode, "MEMO", "x", 0, true,
       "LETTER", "x", 0},
      {"code differs", Entry(FN_TYPE, "MEMO", "LETTER"), kValueCode, "MEMOS", "x", 0, false,
       "MEMOS", "x", 0},
      {"code is not a prefix match", Entry(FN_TYPE, "MEM", "LETTER"), kValueCode, "MEMO", "x", 0,
       false, "MEMO", "x", 0},
      {"code match-all", Entry(FN_TYPE, "*", "LETTER"), kValueCode, "NOTE", "x", 0, true,
       "LETTER", "x", 0},
      {"code empty From matches empty", Entry(FN_TYPE, "", "LETTER"), kValueCode, "", "x", 0,
       true, "LETTER", "x", 0},
      {"code To cut to the field", Entry(FN_TYPE, "*", "ABCDEFGHIJK"), kValueCode, "MEMO", "x",
       0, true, "ABCDEFGH", "x", 0},
      {"same value still applies", Entry(FN_TYPE, "MEMO", "MEMO"), kValueCode, "MEMO", "x", 0,
       true, "MEMO", "x", 0},
      {"text first occurrence", Entry(FN_NAME, "Old", "New"), kValueText, "M", "Old Old", 0,
       true, "M", "New Old", 0},
      {"text case counts", Entry(FN_NAME, "old", "New"), kValueText, "M", "Old Report", 0, false,
       "M", "Old Report", 0},
      {"text match-all", Entry(FN_NAME, "*", "NewTitle"), kValueText, "M", "Anything", 0, true,
       "M", "NewTitle", 0},
      {"text empty From sets an empty name", Entry(FN_NAME, "", "NewTitle"), kValueText, "M", "",
       0, true, "M", "NewTitle", 0},
      {"text empty From leaves a name", Entry(FN_NAME, "", "NewTitle"), kValueText, "M", "Kept",
       0, false, "M", "Kept", 0},
      {"date by value", Entry(FN_DATEREVISED, "01/05/94", "02/01/95", static_cast<int32_t>(jan5),
                              static_cast<int32_t>(feb1)),
       kValueDate, "M", "x", jan5, true, "M", "x", feb1},
      {"date empty From matches no date",
       Entry(FN_DATEREVISED, "", "02/01/95", 0, static_cast<int32_t>(feb1)), kValueDate, "M", "x",
       0, true, "M", "x", feb1},
      {"date empty From leaves a date",
       Entry(FN_DATEREVISED, "", "02/01/95", 0, static_cast<int32_t>(feb1)), kValueDate, "M", "x",
       jan5, false, "M", "x", jan5},
      {"unknown kind never applies", Entry(FN_TYPE, "*", "LETTER"), kValueUnknown, "MEMO", "x",
       0, false, "MEMO", "x", 0},
  };
  for (const ApplyCase& c : cases) {
    // A fresh record for each row, so no case builds on the result of another.
    ProfileRecord p = Profile(c.type, c.name, c.revised);
    EXPECT_EQ(ApplyChange(c.entry, c.kind, &p), c.applied) << c.what;
    EXPECT_STREQ(ProfileText(p, lp::kType), c.typeAfter) << c.what;
    EXPECT_STREQ(ProfileText(p, lp::kName), c.nameAfter) << c.what;
    EXPECT_EQ(layout::GetU32(p.bytes, lp::kDateRevised), c.revisedAfter) << c.what;
  }
}

TEST(ApplyChange, TouchesNoOtherByte) {
  ProfileRecord p = Profile("MEMO", "Old Report", 0);
  // Bytes other than zero in another field make a stray clear show up, which would go unseen over
  // zeros.
  std::memset(p.bytes + lp::kCustom1.offset, 'q', 10);
  ProfileRecord before = p;
  ASSERT_TRUE(ApplyChange(Entry(FN_NAME, "Old", "New"), kValueText, &p));
  for (std::size_t i = 0; i < sizeof p.bytes; ++i) {
    bool inName = i >= lp::kName.offset && i < lp::kName.offset + lp::kName.width;
    if (!inName) {
      EXPECT_EQ(p.bytes[i], before.bytes[i]) << "byte " << i;
    }
  }
}

TEST(ChgStrFld, ResultCutToLengthMinusOne) {
  char field[8] = "abc";
  // The full result would be a0123456789c, 12 characters; the field of 8 bytes keeps 7 of them and
  // the terminator.
  EXPECT_TRUE(ChgStrFld(field, "b", "0123456789", sizeof field, false));
  EXPECT_STREQ(field, "a012345");
}

// The lean success log (the change table's fields, Location and File)
// writes the very lines the walk over every field writes, in its order.
TEST(LogChanges, TheLinesOfTheWholeFieldTable) {
  qltest::ScratchDir dir;
  qltest::CapturedStream lean(dir / "lean"), whole(dir / "whole");
  g_chgRun.table.count = 0;
  g_chgRun.table.entry[g_chgRun.table.count++] = Entry(FN_NAME, "*", "New name");
  g_chgRun.table.entry[g_chgRun.table.count++] = Entry(FN_TYPE, "MEMO", "LETTER");
  // A second change of the name, for which LogChanges must still write a single line.
  g_chgRun.table.entry[g_chgRun.table.count++] = Entry(FN_NAME, "New", "Newer");
  ProfileRecord old = Profile("MEMO", "Old name", 0);
  SetProfileDocNumber(old, 1234);
  layout::PutText(old.bytes, lp::kLocation, "/data/MEMO/1/");
  layout::PutText(old.bytes, lp::kFile, "00001234.001");
  ProfileRecord changed = old;
  layout::PutText(changed.bytes, lp::kType, "LETTER");
  layout::PutText(changed.bytes, lp::kName, "Newer name");
  // Location is in no entry, so its line shows that the path fields are logged besides the
  // table's. File stays equal and gives no line.
  layout::PutText(changed.bytes, lp::kLocation, "/data/LETTER/1/");  // as UpdPro rebuilt it
  // LogChg writes to the global stream, so it is swapped for each run and put back before the
  // checks.
  Stream* saved = g_program.success;
  g_program.success = lean;
  LogChanges(&old, &changed);
  g_program.success = whole;
  ForEachField(NotForChange, &old, &changed, LogChg);
  g_program.success = saved;
  g_chgRun.table.count = 0;
  EXPECT_EQ(lean.Text(), whole.Text());
  // Two equal logs could both be empty, so the text itself is checked too. Type comes before name
  // although the change table starts with the name, because the field table sets the order.
  EXPECT_EQ(lean.Text(),
            "Doc: 1234 Field: type  Changed from: MEMO to LETTER\n"
            "Doc: 1234 Field: name  Changed from: Old name to Newer name\n"
            "Doc: 1234 Field: Location  Changed from: /data/MEMO/1/ to /data/LETTER/1/\n");
}

}  // namespace
