// Character-set conversion and key normalisation.
#include <gtest/gtest.h>

#include <cstring>

#include "qlwin/qlwin.h"

namespace {

TEST(CharsetTest, ConvertTextInPlaceCutsAtACharacterBoundary) {
  char buf[16];
  std::strcpy(buf, "caf\xE9");  // café, internal
  ASSERT_EQ(EngConvertText(2, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "caf\xC3\xA9");
  ASSERT_EQ(EngConvertText(1, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "caf\xE9");
  // Without a size the text may not grow: the é (2 bytes native) does not fit.
  std::strcpy(buf, "caf\xE9");
  ASSERT_EQ(EngConvertText(2, buf), 0);
  EXPECT_STREQ(buf, "caf");
  // A buffer of 5 holds "ab" and one € (3 bytes) but not half of the second.
  std::strcpy(buf, "ab\x80\x80");
  ASSERT_EQ(EngConvertText(2, buf, 6), 0);
  EXPECT_STREQ(buf, "ab\xE2\x82\xAC");
  EXPECT_EQ(EngConvertText(3, buf, sizeof buf), -1);
  EXPECT_EQ(EngGetLastError(), kEngInvalidParam);
}

TEST(CharsetTest, NormalizeKeyUpperCasesWindows1252AndDropsTrailingBlanks) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"memo", "MEMO"},
      {"Memo  ", "MEMO"},
      {"  lead", "  LEAD"},
      {"caf\xE9", "CAF\xC9"},              // é -> É
      {"\xFF\x9A\x9C\x9E", "\x9F\x8A\x8C\x8E"},  // ÿ š œ ž
      {"\xF7\xDF", "\xF7\xDF"},            // ÷ and ß stay
      {"   ", ""},
  };
  for (const Case& c : cases) {
    char buf[16];
    std::strcpy(buf, c.in);
    ASSERT_EQ(EngNormalizeKey(buf), 0);
    EXPECT_STREQ(buf, c.out) << c.in;
  }
}

}  // namespace
