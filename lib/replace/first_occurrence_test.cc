#include "lib/replace/first_occurrence.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct Case {
  const char* field;
  const char* from;
  const char* to;
  std::size_t capacity;
  bool replaced;
  const char* result;
};

// One row per rule: first occurrence only, case counts, empty From never
// matches, the result is cut to the field, an absent From leaves it alone.
const Case kCases[] = {
    {"Old Report", "Old", "New", 71, true, "New Report"},
    {"Old Old", "Old", "New", 71, true, "New Old"},
    {"f:/docs/legal", "F:/DOCS", "G:/DOCS", 69, false, "f:/docs/legal"},
    {"F:/DOCS/LEGAL", "F:/DOCS", "G:/DOCS", 69, true, "G:/DOCS/LEGAL"},
    {"abc", "", "X", 71, false, "abc"},
    {"", "", "X", 71, false, ""},
    {"abcdef", "cd", "", 71, true, "abef"},
    {"abcdef", "xyz", "Q", 71, false, "abcdef"},
    {"aaaa", "a", "bbbb", 6, true, "bbbba"},  // cut to capacity - 1
    {"tail", "il", "ILLLLLLL", 8, true, "taILLLL"},
};

TEST(ReplaceFirstOccurrence, Table) {
  for (const Case& c : kCases) {
    char field[80];
    std::memset(field, 'Z', sizeof field);
    std::strcpy(field, c.field);
    bool replaced = ReplaceFirstOccurrence(field, c.capacity, c.from, c.to);
    EXPECT_EQ(replaced, c.replaced) << c.field << " / " << c.from;
    EXPECT_STREQ(field, c.result) << c.field << " / " << c.from;
    if (replaced) {
      // The rest of the field is zero-filled, nothing beyond it is touched.
      for (std::size_t i = std::strlen(field); i < c.capacity; ++i)
        EXPECT_EQ(field[i], '\0') << c.field << " byte " << i;
      EXPECT_EQ(field[c.capacity], 'Z') << c.field;
    }
  }
}

TEST(ReplaceFirstOccurrence, FieldWithoutTerminatorIsReadToItsWidth) {
  char field[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
  char guard[4] = "xyz";
  EXPECT_TRUE(ReplaceFirstOccurrence(field, sizeof field, "ef", "E"));
  EXPECT_STREQ(field, "abcdE");
  EXPECT_STREQ(guard, "xyz");
}

TEST(PutFieldText, CutsAndZeroFills) {
  char field[5];
  std::memset(field, 'Z', sizeof field);
  PutFieldText(field, sizeof field, "abcdefgh");
  EXPECT_EQ(std::string(field, 5), std::string("abcd\0", 5));
  PutFieldText(field, sizeof field, "x");
  EXPECT_EQ(std::string(field, 5), std::string("x\0\0\0\0", 5));
}

}  // namespace
