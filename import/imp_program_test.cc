// QLImpPro's switch table and the digit rule of /delim and /fldsep.
#include "import/imp_program.h"

#include <gtest/gtest.h>

namespace {

// Checks that the switch table passes CheckSwitchTable and that SwitchCharacter follows its digit
// rule.
TEST(ImpSwitches, TheTableIsWellFormed) { EXPECT_EQ(CheckSwitchTable(g_impSwitches, nullptr), 0); }

TEST(ImpSwitches, ADigitNamesTheCharacterByItsCode) {
  struct Case {
    const char* value;
    int character;
  };
  // A number is read up to its first non-digit, so "59abc" gives code 59, the semicolon.
  for (const Case& c : {Case{",", ','}, Case{"9", '\t'}, Case{"34", '"'}, Case{"124", '|'},
                        Case{"0", 0}, Case{" ", ' '}, Case{";x", ';'}, Case{"\"", '"'},
                        Case{"59abc", ';'}}) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(SwitchCharacter(c.value), c.character);
  }
}

}  // namespace
