// Field values in and out of a profile record, on a real dataset (its
// DateFormat, custom definitions and strings).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <filesystem>
#include <cstdio>

#include "lib/profile/profile.h"
#include "lib/testing/dataset.h"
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

namespace lc = layout::control;
namespace lp = layout::profile;
using qltest::CapturedStream;
using qltest::ScratchDir;

// Opens a dataset whose control record gives custom fields 1 to 3 the types T, N and D. The fourth
// is left without a type on purpose, as the unknown-type case depends on it. dir_ must stay the
// first member: err_ is created inside it, and members are built in the order declared and
// destroyed in reverse.
class PackFormatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsigned char control[lc::kSize];
    qltest::MakeControl(control, {});
    layout::PutU8(control, lc::CustomType(1), 'T');
    layout::PutU8(control, lc::CustomType(2), 'N');
    layout::PutU8(control, lc::CustomType(3), 'D');
    ds_ = std::make_unique<qltest::OpenTestDataset>(dir_, control);
  }

  // For fields that are expected to format; a non-zero result fails the calling test.
  std::string Format(int n) {
    char out[256];
    EXPECT_EQ(FormatFieldValue(out, sizeof out, &record_, n, err_), 0);
    return out;
  }

  ScratchDir dir_;
  std::unique_ptr<qltest::OpenTestDataset> ds_;
  CapturedStream err_{dir_ / "err"};
  ProfileRecord record_{};
};

// The width includes the NUL, so the 71-byte name keeps 70 of the 100 characters and the 9-byte
// type keeps 8 of the 10 letters of MEMORANDUM.
TEST_F(PackFormatTest, TextAndCodeFieldsAreCutToTheirWidth) {
  std::string longName(100, 'x');
  ASSERT_EQ(PackField(&record_, FN_NAME, longName.c_str(), err_), 0);
  EXPECT_EQ(std::string(ProfileText(record_, lp::kName)), std::string(70, 'x'));
  ASSERT_EQ(PackField(&record_, FN_TYPE, "MEMORANDUM", err_), 0);
  EXPECT_STREQ(ProfileText(record_, lp::kType), "MEMORAND");
  // The next field is untouched by the cut.
  EXPECT_EQ(record_.bytes[lp::kApplication.offset], 0);
  // The single internal byte E9 is stored as it is and becomes the two bytes C3 A9 only when
  // formatted.
  ASSERT_EQ(PackField(&record_, FN_NAME, "Caf\xE9 menu", err_), 0);  // internal
  EXPECT_EQ(Format(FN_NAME), "Caf\xC3\xA9 menu");
  EXPECT_EQ(err_.Take(), "");
}

// The dataset's format fixes how a date is shown, while input may also name the month. A rejected
// text returns 200 and leaves the date already in the record as it was; an empty text is accepted
// and formats as empty.
TEST_F(PackFormatTest, DatesByTheDatasetFormat) {
  ASSERT_EQ(PackField(&record_, FN_DATECREATED, "Jan 5 94", err_), 0);
  EXPECT_EQ(layout::GetU32(record_.bytes, lp::kDateCreated), MakeDate(1, 5, 1994));
  EXPECT_EQ(Format(FN_DATECREATED), "01/05/94");
  EXPECT_EQ(PackField(&record_, FN_DATECREATED, "13/45/94", err_), 200);
  EXPECT_EQ(err_.Take(), "Invalid Date Format.  [13/45/94]\n");
  EXPECT_EQ(layout::GetU32(record_.bytes, lp::kDateCreated), MakeDate(1, 5, 1994));
  ASSERT_EQ(PackField(&record_, FN_ARCDATE, "", err_), 0);
  EXPECT_EQ(Format(FN_ARCDATE), "");
}

// A T value is upper-cased and cut to 10 characters. An N value keeps the number at its start: the
// blanks and the plus sign are dropped and reading stops at the x. A D value follows the dataset's
// date format.
TEST_F(PackFormatTest, CustomFieldsThroughTheirKind) {
  ASSERT_EQ(PackField(&record_, FN_CUSTOM01, "blue sky and sea", err_), 0);
  EXPECT_EQ(Format(FN_CUSTOM01), "BLUE SKY A");
  ASSERT_EQ(PackField(&record_, FN_CUSTOM01 + 1, "  +1234x", err_), 0);
  EXPECT_EQ(Format(FN_CUSTOM01 + 1), "1234");
  ASSERT_EQ(PackField(&record_, FN_CUSTOM01 + 2, "12/31/99", err_), 0);
  EXPECT_EQ(Format(FN_CUSTOM01 + 2), "12/31/99");
  // A custom field without a known type letter cannot be packed.
  EXPECT_EQ(PackField(&record_, FN_CUSTOM01 + 3, "x", err_), 200);
  // The missing type letter appears as a blank between the parentheses.
  EXPECT_EQ(err_.Take(), "The type of the custom field 4 ( ) is not known.\n");
}

// The comment goes to the shared CommentBuffer, not into record_, and FormatFieldValue refuses
// such a field with 200, as it does index 36, one past the last field.
TEST_F(PackFormatTest, SideBufferFieldsPackButNeverFormat) {
  ASSERT_EQ(PackField(&record_, FN_COMMENT, "a comment", err_), 0);
  EXPECT_STREQ(CommentBuffer, "a comment");
  // Left uninitialised, so the empty string below shows that a refusal still terminates the
  // output.
  char out[82];
  EXPECT_EQ(FormatFieldValue(out, sizeof out, &record_, FN_COMMENT, err_), 200);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(FormatFieldValue(out, sizeof out, &record_, 36, err_), 200);
}

TEST_F(PackFormatTest, FormatCutsNativeTextAtACharacterBoundary) {
  std::string name(70, '\xE9');  // 70 internal characters, 140 bytes native
  PackField(&record_, FN_NAME, name.c_str(), err_);
  // 82 bytes leave 81 for text. Forty characters take 80, and the one byte left cannot hold the
  // next character, so it is dropped whole.
  char out[82];
  ASSERT_EQ(FormatFieldValue(out, sizeof out, &record_, FN_NAME, err_), 0);
  EXPECT_EQ(std::strlen(out), 80u);  // 40 whole two-byte characters
  EXPECT_EQ(std::string(out).substr(0, 2), "\xC3\xA9");
  char roomy[200];
  FormatFieldValue(roomy, sizeof roomy, &record_, FN_NAME, err_);
  EXPECT_EQ(std::strlen(roomy), 140u);
}

// The value is rewritten in place. number receives the packed date or the custom number and stays
// 0 for the other fields. A lone star passes unchanged even for a date, and a text that is no date
// becomes empty.
TEST_F(PackFormatTest, ValuesEnteredForAFieldTakeTheirStoredForm) {
  struct Case {
    int field;
    const char* typed;
    const char* stored;
    int32_t number;
  } cases[] = {
      {FN_TYPE, "memo", "MEMO", 0},
      {FN_AUTHOR, "m\xFCller", "M\xDCLLER", 0},
      {FN_TYPE, "*", "*", 0},
      {FN_NAME, "Old report", "Old report", 0},
      {FN_DATECREATED, "1/5/94", "01/05/94", static_cast<int32_t>(MakeDate(1, 5, 1994))},
      {FN_DATECREATED, "garbage", "", 0},
      {FN_DATECREATED, "*", "*", 0},
      {FN_CUSTOM01 + 1, "0042x", "42", 42},
      {FN_CUSTOM01 + 1, "-7", "-7", -7},
      {FN_CUSTOM01, "red", "RED", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    char value[81];
    std::snprintf(value, sizeof value, "%s", c.typed);
    int32_t number = 0;
    NormalizeFieldValue(c.field, value, sizeof value, &number);
    EXPECT_STREQ(value, c.stored);
    EXPECT_EQ(number, c.number);
  }
}

TEST_F(PackFormatTest, CommentsAreReadOrReported) {
  ProfileRecord p{};
  SetProfileDocNumber(p, 77);
  qltest::Insert(kTabProfile, p.bytes);
  char buffer[kCommentBufferSize];
  ASSERT_EQ(EngGetComment(77, buffer, 1, sizeof buffer), 0);
  ASSERT_EQ(EngAddComment(77, "Checked by legal"), 0);

  // The x fill makes sure that what is compared below was written by the call and was not there
  // before.
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(GetProfileComment(77, 0, buffer, sizeof buffer, err_), 0);
  EXPECT_STREQ(buffer, "Checked by legal");
  EXPECT_EQ(err_.Take(), "");

  // Document 78 was not inserted. On failure the whole buffer must come back as zeros, not just
  // its first byte, so the fill is needed here too.
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(GetProfileComment(78, 0, buffer, sizeof buffer, err_), 200);
  EXPECT_EQ(err_.Take(),
            " Error getting comment for profile 78.\n  Error: (-1, -101) Record not found\n");
  EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, '\0'));
}

// Both parts are given in the internal character set and the result is native. A slash is added
// only when the location is not empty and does not already end in one.
TEST_F(PackFormatTest, JoinDocPathNativeWithOneSeparator) {
  char out[140];
  JoinDocPath(out, sizeof out, "/srv/ql/MEMO", "00000012.001");
  EXPECT_STREQ(out, "/srv/ql/MEMO/00000012.001");
  JoinDocPath(out, sizeof out, "/srv/ql/", "a.doc");
  EXPECT_STREQ(out, "/srv/ql/a.doc");
  JoinDocPath(out, sizeof out, "", "a.doc");
  EXPECT_STREQ(out, "a.doc");
  JoinDocPath(out, sizeof out, "/data/M\xFCller", "n\xE9.txt");
  EXPECT_STREQ(out, "/data/M\xC3\xBCller/n\xC3\xA9.txt");
  // Seven bytes are usable: "/ab/" takes four and the first character two, which leaves one.
  char small[8];
  JoinDocPath(small, sizeof small, "/ab", "\xE9\xE9\xE9");
  EXPECT_STREQ(small, "/ab/\xC3\xA9");  // the next character does not fit whole
}

TEST_F(PackFormatTest, LettersAndDateWordsFromTheStringsFile) {
  ProfileLetters l = ReadProfileLetters();
  EXPECT_EQ(std::string({l.internal, l.external, l.archived, l.notInUse, l.inUse, l.checkedOut}),
            "IEANYC");
  EXPECT_EQ(ProfileLetter(kStrInUse), 'Y');
  DateWords w = ReadDateWords();
  EXPECT_EQ(w.day, 'D');
  EXPECT_STREQ(w.monthNames[0], "Jan");
  EXPECT_STREQ(w.monthNames[11], "Dec");
  PackedDate d = 0;
  // The month is written as a word, so it is recognised in second place although the format puts
  // it first.
  ASSERT_EQ(ParseDate(&d, "5 JANUARY 94", "MM/DD/YY"), 0);
  EXPECT_EQ(d, MakeDate(1, 5, 1994));
  char out[32];
  // The DD part pads a one-digit day with a blank, not a zero.
  FormatDate(MakeDate(1, 5, 1994), "DD-MMM-YYYY", out, sizeof out);
  EXPECT_STREQ(out, " 5-Jan-1994");
}

}  // namespace
