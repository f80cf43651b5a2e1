// The Windows-1252 tables and conversions, the one copy of them.
#include "lib/charset/cp1252.h"

#include <gtest/gtest.h>

#include <cstring>

#include "lib/charset/utf8.h"

namespace {

TEST(Cp1252, EveryAssignedWindows1252ByteRoundTripsThroughUtf8) {
  for (int b = 1; b < 256; ++b) {
    std::string one(1, static_cast<char>(b));
    std::string utf8 = Cp1252ToUtf8(one);
    if (Cp1252ToUnicode(static_cast<unsigned char>(b)) < 0) {
      EXPECT_EQ(utf8, "?") << b;
    } else {
      EXPECT_EQ(Utf8ToCp1252(utf8), one) << b;
    }
  }
}

TEST(Cp1252, BrokenOrForeignUtf8BecomesQuestionMarks) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"plain", "plain"},
      {"\xE2\x82\xAC", "\x80"},          // €
      {"\xC5\x93", "\x9C"},              // œ
      {"\xE6\x97\xA5x", "?x"},           // a character Windows-1252 lacks
      {"\xF0\x9F\x98\x80", "?"},         // four-byte character
      {"a\x80z", "a?z"},                 // stray continuation byte
      {"a\xC3", "a?"},                   // cut sequence at the end
      {"\xC3(", "?("},                   // lead byte without continuation
      {"\xC0\xAF \xE0\x80\xAF \xC0\x80", "? ? ?"},  // overlong forms of "/" and NUL
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToCp1252(c.in), c.out) << c.in;
}

TEST(Cp1252, UnassignedBytesBecomeTheCharacterAsked) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"M\xfcller", "M\xc3\xbcller"},            // ü
      {"\x80 \x9f", "\xe2\x82\xac \xc5\xb8"},    // € Ÿ
      {"\x81\x8d", "\xef\xbf\xbd\xef\xbf\xbd"},  // undefined in Windows-1252
      {"\xa0\xff", "\xc2\xa0\xc3\xbf"},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp1252ToUtf8(c.in, kReplacementCharacter), c.out) << c.in;
  EXPECT_EQ(Cp1252ToUtf8("a\x90z"), "a?z");
}

TEST(Cp1252, UpperCaseIsTheSameInBothSets) {
  // Every Windows-1252 byte upper-cased directly, and as native text: the
  // same letter comes out (the one table serves keys and switch values).
  for (int b = 1; b < 256; ++b) {
    int cp = Cp1252ToUnicode(static_cast<unsigned char>(b));
    if (cp < 0) continue;
    std::string native = Cp1252ToUtf8(std::string(1, static_cast<char>(b)));
    std::string upper = native;
    UpperNativeInPlace(upper.data());
    EXPECT_EQ(Utf8ToCp1252(upper), std::string(1, static_cast<char>(Cp1252Upper(static_cast<unsigned char>(b)))))
        << b;
  }
  char text[] = "caf\xc3\xa9 \xc5\x93 \xc3\xbf \xc2\xb5 \xe6\x97\xa5 \xff";  // é œ ÿ µ 日 and a stray byte
  UpperNativeInPlace(text);
  EXPECT_STREQ(text, "CAF\xc3\x89 \xc5\x92 \xc5\xb8 \xc2\xb5 \xe6\x97\xa5 \xff");
}

TEST(Cp1252, AsciiCaseOnly) {
  EXPECT_TRUE(AsciiEqualNoCase("Custom01", "cUSTOM01"));
  EXPECT_FALSE(AsciiEqualNoCase("caf\xe9", "CAF\xc9"));
  EXPECT_FALSE(AsciiEqualNoCase("and", "an"));
}

TEST(Utf8Valid, RecognisesWellFormedUtf8Only) {
  const char* good[] = {"", "abc", "M\xc3\xbcller", "\xe2\x82\xac", "\xf0\x9f\x98\x80"};
  const char* bad[] = {"M\xfcller",         // Windows-1252
                       "\xc3",              // cut short
                       "\xc0\xaf",          // overlong '/'
                       "\xe0\x80\xaf",      // overlong
                       "\xed\xa0\x80",      // surrogate
                       "\xf4\x90\x80\x80",  // above U+10FFFF
                       "\x80"};
  for (const char* s : good) EXPECT_TRUE(IsValidUtf8(s)) << s;
  for (const char* s : bad) EXPECT_FALSE(IsValidUtf8(s)) << s;
}

}  // namespace
