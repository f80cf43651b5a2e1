#include <gtest/gtest.h>

#include "change/chg_changes.h"
#include "change/chg_program.h"

namespace {

TEST(ChgSwitches, TableIsSound) { EXPECT_EQ(CheckSwitchTable(g_chgSwitches, nullptr), 0); }

struct SplitCase {
  const char* value;
  const char* field;
  const char* from;
  const char* to;
};

TEST(SplitChange, Table) {
  const SplitCase cases[] = {
      {"type,MEMO,LETTER", "type", "MEMO", "LETTER"},
      {"type", "type", "", ""},
      {"name,,New", "name", "", "New"},
      {",a,b", "", "a", "b"},
      {"name,Old,New,ignored,more", "name", "Old", "New"},
      {"author,*,", "author", "*", ""},
  };
  for (const SplitCase& c : cases) {
    char field[256], from[256], to[256];
    SplitChange(c.value, field, from, to, sizeof field);
    EXPECT_STREQ(field, c.field) << c.value;
    EXPECT_STREQ(from, c.from) << c.value;
    EXPECT_STREQ(to, c.to) << c.value;
  }
}

TEST(StoreChangeText, RefusesWhatCannotBeStored) {
  char out[kChangeTextSize];
  EXPECT_TRUE(StoreChangeText(out, std::string(80, 'x').c_str()));
  EXPECT_EQ(std::string(out), std::string(80, 'x'));
  // A native character becomes one internal byte: 80 of them still fit.
  std::string accents;
  for (int i = 0; i < 80; ++i) accents += "\xC3\xA9";  // e acute
  EXPECT_TRUE(StoreChangeText(out, accents.c_str()));
  EXPECT_EQ(std::string(out), std::string(80, '\xE9'));
  // Cut or with '?' in place of a character, a value would match or store
  // something else than was asked for.
  EXPECT_FALSE(StoreChangeText(out, std::string(81, 'x').c_str()));
  EXPECT_STREQ(out, "");
  EXPECT_FALSE(StoreChangeText(out, "N\xFFw"));
  EXPECT_STREQ(out, "");
}

}  // namespace
