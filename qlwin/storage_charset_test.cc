/*
 * Runs the Windows-1252 conversion and the UTF-8 validator over tables of literal byte strings,
 * with non-fatal expectations so that one failing entry does not hide the rest.
 */
#include "qlwin/storage_charset.h"

#include <gtest/gtest.h>

namespace {

TEST(StorageCharset, Windows1252BecomesUtf8) {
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
  for (const Case& c : cases) EXPECT_EQ(Cp1252ToUtf8(c.in), c.out) << c.in;
}

TEST(StorageCharset, RecognisesWellFormedUtf8Only) {
  const char* good[] = {"", "abc", "M\xc3\xbcller", "\xe2\x82\xac", "\xf0\x9f\x98\x80"};
  // The entries fail at different steps: 0xFC, 0xC0 and the lone 0x80 as lead bytes, 0xC3 on
  // length, the others on the decoded value, such as 0xD800 for the surrogate.
  const char* bad[] = {"M\xfcller",       // Windows-1252
                       "\xc3",            // cut short
                       "\xc0\xaf",        // overlong '/'
                       "\xe0\x80\xaf",    // overlong
                       "\xed\xa0\x80",    // surrogate
                       "\xf4\x90\x80\x80",  // above U+10FFFF
                       "\x80"};
  for (const char* s : good) EXPECT_TRUE(IsValidUtf8(s)) << s;
  for (const char* s : bad) EXPECT_FALSE(IsValidUtf8(s)) << s;
}

}  // namespace
