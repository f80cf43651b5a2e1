/*
 * Checks the switch table for slips that compile without complaint. One pass up to the null name
 * tests each row by itself and collects names and setting addresses to find duplicates; the names
 * are then compared with a full list, so adding or removing a switch means changing that list too.
 */
#include <gtest/gtest.h>
#include <strings.h>

#include <set>
#include <string>

#include "print/prn_program.h"

namespace {

TEST(PrnSwitches, TableIsConsistent) {
  std::set<std::string> names;
  std::set<const void*> targets;
  int count = 0;
  for (const SwitchDef* s = g_prnSwitches; s->name != nullptr; ++s, ++count) {
    // Compared in upper case, so that o and O would count as the same switch.
    std::string upper = s->name;
    for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(names.insert(upper).second) << "duplicate switch " << upper;
    EXPECT_FALSE((s->rules & SW_VALUE) && (s->rules & SW_NOVALUE)) << upper;
    EXPECT_EQ(s->value != nullptr, s->value_size != 0) << upper;
    if (s->rules & SW_VALUE) {
      EXPECT_NE(s->value, nullptr) << upper;
    }
    const void* target = s->value != nullptr ? static_cast<const void*>(s->value)
                                             : static_cast<const void*>(s->flag);
    // Rows with only a handler have no address; a second null in the set would look like a shared
    // setting.
    if (target != nullptr) {
      EXPECT_TRUE(targets.insert(target).second) << upper << " shares its setting";
    }
    EXPECT_TRUE(target != nullptr || s->handler != nullptr) << upper << " does nothing";
  }
  const std::set<std::string> expected = {
      "DATA", "STRDIR", "USER", "STAT", "ERR", "O", "FF", "SUM", "SUMM",
      "ADD", "COMM", "VERS", "ACT", "NOPRO", "?", "H", "HELP", "DEBUG"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(count, static_cast<int>(expected.size()));
}

}  // namespace
