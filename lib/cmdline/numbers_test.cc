/*
 * Checks ParseNumber at its edges: leading zeros, the 16-bit and 32-bit maxima and one past them.
 */
#include "lib/cmdline/numbers.h"

#include <gtest/gtest.h>

namespace {

TEST(ParseNumber, DigitsOnlyAndFit) {
  uint32_t n = 7;
  EXPECT_TRUE(ParseNumber("0012", UINT32_MAX, &n));
  EXPECT_EQ(n, 12u);
  EXPECT_TRUE(ParseNumber("4294967295", UINT32_MAX, &n));
  EXPECT_EQ(n, 4294967295u);
  EXPECT_TRUE(ParseNumber("65535", UINT16_MAX, &n));
  // Reset so that the last check shows no failed call wrote to n.
  n = 7;
  for (const char* bad : {"", "12A", "-1", "+3", " 1", "4294967296", "99999999999999999999"})
    EXPECT_FALSE(ParseNumber(bad, UINT32_MAX, &n)) << bad;
  EXPECT_FALSE(ParseNumber("65536", UINT16_MAX, &n));
  EXPECT_FALSE(ParseNumber(nullptr, UINT32_MAX, &n));
  EXPECT_EQ(n, 7u);
}

}  // namespace
