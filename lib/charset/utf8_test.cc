/*
 * Checks counting, cutting and formatting on text whose characters straddle a limit, and on
 * malformed bytes, which count one each.
 */
#include "lib/charset/utf8.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

namespace {

// FormatCut takes a va_list, so this variadic wrapper lets the tests pass arguments directly.
std::size_t Fmt(char* buf, std::size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
std::size_t Fmt(char* buf, std::size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::size_t n = FormatCut(buf, size, format, args);
  va_end(args);
  return n;
}

TEST(Utf8, CountsCharactersNotBytes) {
  EXPECT_EQ(Utf8CharCount("abc"), 3u);
  EXPECT_EQ(Utf8CharCount("\xc3\xa9t\xc3\xa9"), 3u);
  EXPECT_EQ(Utf8CharCount("\xff\xfe"), 2u);
  EXPECT_EQ(Utf8CharCount("\xc0\xaf"), 2u);  // overlong form: two malformed bytes
}

TEST(Utf8, CutsNeverSplitACharacter) {
  EXPECT_EQ(Utf8CutBytes("ab\xc3\xa9", 3), 2u);
  EXPECT_EQ(Utf8CutBytes("ab\xc3\xa9", 4), 4u);
  EXPECT_EQ(Utf8CutBytes("\xe2\x82\xac\xe2\x82\xac", 5), 3u);
  char buf[4];
  // Three bytes are usable beside the terminator; the one-byte letter and the three-byte character
  // need four, so only the letter stays.
  CopyCut(buf, sizeof buf, "a\xe2\x82\xac");
  EXPECT_STREQ(buf, "a");
}

TEST(Utf8, FormatCutDropsAPartialCharacterAtTheEnd) {
  char buf[5];
  EXPECT_EQ(Fmt(buf, sizeof buf, "%s", "abc\xc3\xa9"), 3u);
  EXPECT_STREQ(buf, "abc");
  // Four bytes fit, leaving E2 82 at the end; the lead needs three bytes, so both go.
  EXPECT_EQ(Fmt(buf, sizeof buf, "%s", "ab\xe2\x82\xac"), 2u);
  EXPECT_STREQ(buf, "ab");
  EXPECT_EQ(Fmt(buf, sizeof buf, "%d", 12), 2u);
  EXPECT_STREQ(buf, "12");
}

}  // namespace
