/*
 * Checks parsing, formatting and day arithmetic on packed dates against fixed inputs and expected
 * results. Each test that parses or formats passes its own DateWords, so the outcome does not
 * depend on configured month names or pattern letters. Packed results are mostly compared through
 * Show, whose year-month-day text makes a failed comparison readable. The tests share no state and
 * can run in any order.
 */
#include "lib/profile/dates.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Fills in the month names and leaves the day, month and year letters at the DateWords defaults;
// the tables below count on those being D, M and Y.
DateWords EnglishWords() {
  DateWords w;
  const char* names[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int m = 0; m < 12; ++m) std::snprintf(w.monthNames[m], sizeof w.monthNames[m], "%s", names[m]);
  return w;
}

// Prints the three components as stored, with no calendar check, so impossible results such as
// 1994-02-31 can be compared too.
std::string Show(PackedDate d) {
  char s[32];
  std::snprintf(s, sizeof s, "%04d-%02d-%02d", DateYear(d), DateMonth(d), DateDay(d));
  return s;
}

struct ParseCase {
  const char* text;
  const char* format;
  const char* expected;  // "YYYY-MM-DD", "none" for 0, nullptr for a failure
};

// Each row runs one text through one pattern. In the pair about the 12-character limit, four
// blanks push the 7 to position 13, where it is ignored; three blanks leave it at position 12, so
// it becomes the year 2007 and 94 lands in the day.
TEST(ParseDate, CasesFromTheDateRules) {
  const ParseCase cases[] = {
      // The same day written five ways.
      {"1/5/94", "MM/DD/YY", "1994-01-05"},
      {"01/05/1994", "MM/DD/YY", "1994-01-05"},
      {"010594", "MM/DD/YY", "1994-01-05"},
      {"Jan 5 94", "MM/DD/YY", "1994-01-05"},
      {"5 JANUARY 94", "MM/DD/YY", "1994-01-05"},
      {"  jan 5 94", "MM/DD/YY", "1994-01-05"},
      {"01/05/94", "0MM/DD/YY", "1994-01-05"},
      // Month outside 1-12; no calendar check on the day.
      {"13/01/94", "MM/DD/YY", nullptr},
      {"31/02/94", "DD/MM/YY", "1994-02-31"},
      // Nothing but blanks and zeros is no date; zero components fail.
      {"", "MM/DD/YY", "none"},
      {"     ", "MM/DD/YY", "none"},
      {"000", "MM/DD/YY", "none"},
      {"00/00/00", "MM/DD/YY", nullptr},
      {"0/5/94", "MM/DD/YY", nullptr},
      // Two-digit years.
      {"1/5/69", "MM/DD/YY", "2069-01-05"},
      {"1/5/70", "MM/DD/YY", "1970-01-05"},
      {"1/5/00", "MM/DD/YY", "2000-01-05"},
      // Only the first 12 characters count: the trailing 7 is cut off.
      {"01/05/94    7", "MM/DD/YY", "1994-01-05"},
      {"01/05/94   7", "MM/DD/YY", "2007-05-94"},
      // Digit runs holding several components.
      {"01051994", "MM/DD/YY", "1994-01-05"},
      {"940105", "YY/MM/DD", "1994-01-05"},
      {"1051994", "MM/DD/YY", "1994-01-05"},
      {"JAN051994", "MM/DD/YY", "1994-01-05"},
      {"JAN0594", "DD/MM/YY", "1994-01-05"},
      {"0105", "MM/DD/YY", nullptr},
      {"5/94", "MM/DD/YY", nullptr},
      // Month names in day-first and year-first patterns.
      {"05-Jan-1994", "DD-MMM-YYYY", "1994-01-05"},
      {"1994 Dec 31", "YYYY MMM DD", "1994-12-31"},
      {"Jan 5", "MM/DD/YY", nullptr},
      // A day must fit its byte of the packed date.
      {"1/300/94", "MM/DD/YY", nullptr},
      // A letter missing from the pattern leaves its component 0.
      {"1/5", "MM/DD", nullptr},
  };
  DateWords w = EnglishWords();
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " by " + c.format);
    // A nonzero marker, since 0 is itself a valid result meaning no date; it shows whether a
    // failed parse wrote to its output.
    const PackedDate kUntouched = 0xDEADBEEF;
    PackedDate d = kUntouched;
    int rc = ParseDate(&d, c.text, c.format, w);
    if (c.expected == nullptr) {
      EXPECT_EQ(rc, 200);
      EXPECT_EQ(d, kUntouched);
    } else if (std::string(c.expected) == "none") {
      EXPECT_EQ(rc, 0);
      // An empty date is a success that stores 0, unlike a failure, which returns 200 and stores
      // nothing.
      EXPECT_EQ(d, 0u);
    } else {
      EXPECT_EQ(rc, 0);
      EXPECT_EQ(Show(d), c.expected);
    }
  }
}

TEST(ParseDate, PatternLettersAndMonthNamesComeFromTheWords) {
  DateWords w = EnglishWords();
  w.day = 'T';
  w.month = 'M';
  w.year = 'J';
  // The stored name is just the first three letters, yet the full word in the text below must
  // match it, as JANUARY matches Jan above.
  std::snprintf(w.monthNames[2], sizeof w.monthNames[2], "M\xC3\xA4r");  // März
  PackedDate d = 0;
  ASSERT_EQ(ParseDate(&d, "05.01.94", "TT.MM.JJ", w), 0);
  EXPECT_EQ(Show(d), "1994-01-05");
  // Upper-casing covers the non-ASCII letters of a native month name.
  ASSERT_EQ(ParseDate(&d, "7 M\xC3\x84RZ 95", "TT.MM.JJ", w), 0);
  EXPECT_EQ(Show(d), "1995-03-07");
  // With the usual letters the pattern has no components at all.
  EXPECT_EQ(ParseDate(&d, "05.01.94", "DD.MM.YY", w), 200);
}

struct FormatCase {
  PackedDate date;
  const char* format;
  const char* expected;
};

// A leading 0 in the format asks for zero padding and is not printed itself; without it a
// one-digit day or month gets a blank in front. Three Ms select the month name, four Ys the full
// year, and date 0 gives an empty text.
TEST(FormatDate, PaddingNamesAndYears) {
  const FormatCase cases[] = {
      {MakeDate(1, 5, 1994), "0MM/DD/YY", "01/05/94"},
      {MakeDate(1, 5, 1994), "MM/DD/YY", " 1/ 5/94"},
      {MakeDate(1, 5, 1994), "DD-MMM-YYYY", " 5-Jan-1994"},
      {MakeDate(1, 5, 1994), "0DD-MMM-YYYY", "05-Jan-1994"},
      {MakeDate(12, 25, 2003), "0DD.MM.YYYY", "25.12.2003"},
      {MakeDate(1, 1, 2000), "0MM/DD/YY", "01/01/00"},
      {MakeDate(11, 30, 1999), "YYYY/MM/DD", "1999/11/30"},
      {MakeDate(1, 5, 1994), "M/D/Y", " 1/ 5/94"},
      {0, "0MM/DD/YY", ""},
  };
  DateWords w = EnglishWords();
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.format);
    char out[64];
    FormatDate(c.date, c.format, out, sizeof out, w);
    EXPECT_STREQ(out, c.expected);
  }
}

TEST(FormatDate, CutsToTheBufferAtACharacterBoundary) {
  DateWords w = EnglishWords();
  std::snprintf(w.monthNames[2], sizeof w.monthNames[2], "M\xC3\xA4r");
  char out[4];
  FormatDate(MakeDate(3, 5, 1994), "0DD MMM", out, sizeof out, w);
  EXPECT_STREQ(out, "05 ");  // the two-byte character does not fit
  // Exact fit: the text takes seven bytes, two of them for the accented letter, and the NUL takes
  // the eighth.
  char wide[8];
  FormatDate(MakeDate(3, 5, 1994), "0DD MMM", wide, sizeof wide, w);
  EXPECT_STREQ(wide, "05 M\xC3\xA4r");
}

// The format without separators depends on its leading 0: 5 January 1994 becomes 940105, a
// six-digit run that can be split back into its parts.
TEST(Dates, FormattedDatesParseBack) {
  DateWords w = EnglishWords();
  const char* formats[] = {"0MM/DD/YY", "MM/DD/YY", "DD-MMM-YYYY", "0DD.MM.YYYY", "YYYY/MM/DD",
                           "0YYMMDD"};
  // The years stay within 1970-2069, the range a two-digit year can stand for; 1970 and 2069 are
  // its two ends.
  const PackedDate dates[] = {MakeDate(1, 5, 1994), MakeDate(12, 31, 1970), MakeDate(2, 29, 2000),
                              MakeDate(7, 4, 2069), MakeDate(10, 10, 1989)};
  for (const char* f : formats) {
    for (PackedDate d : dates) {
      char text[64];
      FormatDate(d, f, text, sizeof text, w);
      PackedDate back = 0;
      SCOPED_TRACE(std::string(f) + " " + text);
      ASSERT_EQ(ParseDate(&back, text, f, w), 0);
      EXPECT_EQ(Show(back), Show(d));
    }
  }
}

// Counting from 1 March puts a leap day at the end of a counted year. The last case crosses three
// month ends: 26 days remain in January, then 28 and 31, which makes 85, and 5 more reach 5 April.
TEST(DayNumbers, CountFromTheFirstOfMarch1920) {
  EXPECT_EQ(DateToDayNumber(MakeDate(3, 1, 1920)), 0);
  EXPECT_EQ(Show(DayNumberToDate(0)), "1920-03-01");
  EXPECT_EQ(DateToDayNumber(MakeDate(3, 1, 1921)), 365);
  EXPECT_EQ(Show(AddDays(MakeDate(2, 28, 1996), 1)), "1996-02-29");
  EXPECT_EQ(Show(AddDays(MakeDate(2, 28, 1995), 1)), "1995-03-01");
  EXPECT_EQ(Show(AddDays(MakeDate(12, 31, 1999), 1)), "2000-01-01");
  EXPECT_EQ(Show(AddDays(MakeDate(3, 1, 2000), -1)), "2000-02-29");
  EXPECT_EQ(Show(AddDays(MakeDate(1, 5, 1994), 90)), "1994-04-05");
}

TEST(DayNumbers, EveryDayNumberConvertsBack) {
  // The counter is wider than a day number on purpose: a 16-bit one would wrap from 0xFFFF to 0
  // and the loop would not end.
  for (uint32_t n = 0; n <= 0xFFFF; ++n) {
    PackedDate d = DayNumberToDate(static_cast<uint16_t>(n));
    ASSERT_EQ(DateToDayNumber(d), n) << Show(d);
    ASSERT_GE(DateMonth(d), 1);
    ASSERT_LE(DateMonth(d), 12);
  }
}

TEST(Dates, MakeDatePacksYearMonthDay) {
  // The year sits above the month and the month above the day, so packed dates compare in calendar
  // order as plain integers.
  EXPECT_EQ(MakeDate(1, 5, 1994), (1994u << 16) | (1u << 8) | 5u);
  PackedDate today = TodayDate();
  // Today depends on the clock of the machine, so just its bounds are checked; a clock set before
  // 2020 fails here.
  EXPECT_GE(DateYear(today), 2020);
  EXPECT_GE(DateMonth(today), 1);
  EXPECT_LE(DateMonth(today), 12);
}

}  // namespace
