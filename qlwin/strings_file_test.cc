// The strings file format.
#include "qlwin/strings_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "qlwin/engine_test_fixture.h"

namespace {

// The doubled backslashes put a real backslash into the parsed line, so the parser resolves the
// escape and not the compiler.
TEST(StringsFileTest, LinesEscapesAndComments) {
  struct Case {
    const char* line;
    int number;
    const char* text;
  } cases[] = {
      {"1\tDocument Number", 1, "Document Number"},
      {"2\ttrailing blanks  ", 2, "trailing blanks  "},
      {"3\tcrlf\r", 3, "crlf"},
      {"4\ttwo\\nlines", 4, "two\nlines"},
      {"5\ta\\tb", 5, "a\tb"},
      {"6\tback\\\\slash", 6, "back\\slash"},
      {"7\tother \\x stays", 7, "other \\x stays"},
      {"8\tends in \\", 8, "ends in \\"},
      {"9\t", 9, ""},
      {"10\tcaf\xC3\xA9 \xE2\x82\xAC", 10, "caf\xE9 \x80"},   // é and € in Windows-1252
      {"11\t\xE6\x97\xA5", 11, "?"},                             // no Windows-1252 form
      {"12\ttab\tinside", 12, "tab\tinside"},
      {"13\t\xC0\xAF \xE0\x80\xAF \xC3", 13, "? ? ?"},  // overlong forms of "/", a cut one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::map<int, std::string> out;
    std::string error;
    // The line end added here makes the case with \r a CR LF line, and puts the lone backslash of
    // case 8 last in its line.
    ASSERT_TRUE(ParseStringsText(std::string(c.line) + "\n", "f", &out, &error)) << error;
    ASSERT_EQ(out.count(c.number), 1u);
    EXPECT_EQ(out[c.number], c.text);
  }
}

TEST(StringsFileTest, SkipsCommentsAndEmptyLinesAndNamesABadLine) {
  std::map<int, std::string> out;
  std::string error;
  // Holds a comment, an empty line and a line of only a CR, so just 3630 and 3631 remain.
  ASSERT_TRUE(ParseStringsText("# heading\n\n3630\tY\n\r\n3631\tN", "f", &out, &error));
  EXPECT_EQ(out.size(), 2u);
  EXPECT_EQ(out[3631], "N") << "a last line without a line end counts";
  // In turn: a number that is no digit, no tab at all, a tab with nothing before it, and a minus
  // sign.
  for (const char* bad : {"x\ttext\n", "12 text\n", "\ttext\n", "-1\ttext\n"}) {
    SCOPED_TRACE(bad);
    out.clear();
    // A good line goes first, so the message has to count lines to say 2.
    EXPECT_FALSE(ParseStringsText(std::string("1\tok\n") + bad, "QUILLON.CTX", &out, &error));
    EXPECT_EQ(error, "QUILLON.CTX line 2: expected a string number, a tab and the text.");
  }
}

class StringsTest : public EngineTest {};

TEST_F(StringsTest, GetStringCopiesCutsAndOverridesWithThePersonalFile) {
  char buf[512];
  EXPECT_EQ(EngGetString(1, buf, sizeof buf), 15);
  EXPECT_STREQ(buf, "Document Number");
  // The result is the number of bytes copied, not the full length of 15: size 4 leaves room for 3
  // and the NUL.
  EXPECT_EQ(EngGetString(1, buf, 4), 3);
  EXPECT_STREQ(buf, "Doc");
  EXPECT_EQ(EngGetString(999, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
  std::string personal = root_ + "/mine.ctx";
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // open reads it.
  std::ofstream(personal) << "1\tDoc #\n77\tonly mine\n";
  ASSERT_EQ(EngCloseDataset(), 0);
  ASSERT_EQ(EngOpenDataset(dir_.c_str(), strings_.c_str(), personal.c_str(), nullptr), 0);
  EXPECT_EQ(EngGetString(1, buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "Doc #");
  // Number 3630 is not in the personal file, so its text can only come from the product's.
  EXPECT_EQ(EngGetString(3630, buf, sizeof buf), 1) << "the product's texts stay";
  EXPECT_EQ(EngGetString(77, buf, sizeof buf), 9);
}

TEST_F(StringsTest, OpenFailsOnMissingOrMalformedStringsFiles) {
  ASSERT_EQ(EngCloseDataset(), 0);
  std::string missing = root_ + "/none.ctx";
  EXPECT_EQ(EngOpenDataset(dir_.c_str(), missing.c_str(), nullptr, nullptr), -1);
  EXPECT_EQ(EngGetLastError(), kEngStringsError);
  // The product's file is good here, which leaves the personal one as the cause and gives its own
  // error code.
  EXPECT_EQ(EngOpenDataset(dir_.c_str(), strings_.c_str(), missing.c_str(), nullptr), -1);
  EXPECT_EQ(EngGetLastError(), kEngUserStringsMissing);
  std::string bad = root_ + "/bad.ctx";
  std::ofstream(bad) << "1\tfine\nnot a string line\n";
  EXPECT_EQ(EngOpenDataset(dir_.c_str(), bad.c_str(), nullptr, nullptr), -1);
  EXPECT_EQ(EngGetLastError(), kEngOwnText);
  char text[200];
  EngGetErrorText(text, sizeof text);
  // The message starts with the path as it was passed to the open.
  EXPECT_EQ(std::string(text), bad + " line 2: expected a string number, a tab and the text.");
  // Nothing was opened by the failed attempts.
  EXPECT_EQ(EngCloseDataset(), -1);
  // Closing fails because the dataset was closed at the top and no open since has succeeded.
  EXPECT_EQ(EngGetLastError(), kEngFileNotOpen);
}

}  // namespace
