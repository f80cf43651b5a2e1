/*
 * Checks that QLFixLF's switch table passes CheckSwitchTable, and that SplitLocationPair cuts a
 * /noval value at its commas.
 */
#include "fixloc/location_pairs.h"

#include <gtest/gtest.h>

#include "fixloc/fix_program.h"

namespace {

TEST(FixSwitches, TableIsSound) { EXPECT_EQ(CheckSwitchTable(g_fixSwitches, nullptr), 0); }

struct PairCase {
  const char* value;
  bool ok;
  const char* from;
  const char* to;
};

TEST(SplitLocationPair, Table) {
  // Success depends on something following the first comma: in "a,,c" that is another comma, so
  // the result is true with an empty To.
  const PairCase cases[] = {
      {"F:/DOCS,G:/DOCS", true, "F:/DOCS", "G:/DOCS"},
      {"OLD", false, "OLD", ""},
      {"OLD,", false, "OLD", ""},
      {",NEW", true, "", "NEW"},
      {"a,b,c", true, "a", "b"},
      {"a,,c", true, "a", ""},
  };
  for (const PairCase& c : cases) {
    char from[256], to[256];
    EXPECT_EQ(SplitLocationPair(c.value, from, to, sizeof from), c.ok) << c.value;
    EXPECT_STREQ(from, c.from) << c.value;
    EXPECT_STREQ(to, c.to) << c.value;
  }
}

}  // namespace
