/*
 * Checks with two- and three-byte characters that padding and cutting go by characters, not bytes.
 */
#include "print/text_columns.h"

#include <gtest/gtest.h>

namespace {

TEST(TextColumns, PadAndCutCountCharactersNotBytes) {
  struct Case {
    const char* text;
    int width;
    bool cut;
    const char* expect;
  } cases[] = {
      {"abc", 5, false, "abc  "},
      {"abcdef", 3, false, "abcdef"},
      {"abcdef", 3, true, "abc"},
      {"", 2, true, "  "},
      {"Ren\xc3\xa9", 6, false, "Ren\xc3\xa9  "},        // é is one column
      {"\xc3\xa9t\xc3\xa9", 2, true, "\xc3\xa9t"},         // never half an é
      {"ab\xe2\x82\xac", 3, true, "ab\xe2\x82\xac"},        // the euro sign whole
  };
  for (const Case& c : cases) {
    // Starts as "[" so that replacing the string instead of appending to it would fail.
    std::string out = "[";
    AppendColumn(out, c.text, c.width, c.cut);
    EXPECT_EQ(out, std::string("[") + c.expect) << c.text << " " << c.width;
  }
  // Five bytes, but the last only continues the é.
  EXPECT_EQ(CharCount("Ren\xc3\xa9"), 4u);
}

}  // namespace
