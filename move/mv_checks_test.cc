/*
 * Checks the switch table, the /Upn title and the fingerprint on profile records built in memory,
 * with no dataset opened.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "move/mv_checks.h"
#include "move/mv_program.h"

namespace {

TEST(MvSwitches, TableIsSound) { EXPECT_EQ(CheckSwitchTable(g_mvSwitches, nullptr), 0); }

// Zeroes the whole record first, so that bytes no test sets are the same in each run and the
// fingerprint comparisons rest on known contents.
ProfileRecord Named(const char* name) {
  ProfileRecord p;
  std::memset(p.bytes, 0, sizeof p.bytes);
  layout::PutText(p.bytes, layout::profile::kName, name);
  return p;
}

TEST(UpnTitle, PrefixesCodeAndSourceNumberAndCutsTo70) {
  ProfileRecord p = Named("Budget");
  UpnTitle(p, "ABC", 1234);
  EXPECT_STREQ(ProfileText(p, layout::profile::kName), "ABC:1234 Budget");
  ProfileRecord empty = Named("");
  // An empty name still leaves the blank after the number.
  UpnTitle(empty, "ABC", 7);
  EXPECT_STREQ(ProfileText(empty, layout::profile::kName), "ABC:7 ");
  std::string seventy(70, 'x');
  ProfileRecord longName = Named(seventy.c_str());
  // The largest 32-bit number makes a 20-character prefix, so 50 of the 70 x's remain after the
  // cut.
  UpnTitle(longName, "CODE1234", 4294967295u);
  std::string expected = ("CODE1234:4294967295 " + seventy).substr(0, 70);
  EXPECT_EQ(std::string(ProfileText(longName, layout::profile::kName)), expected);
}

TEST(DocumentFingerprint, ChangesWithTheProfileAndTheComment) {
  ProfileRecord a = Named("Doc");
  ProfileRecord b = a;
  uint64_t base = DocumentFingerprint(a, "note");
  EXPECT_EQ(DocumentFingerprint(b, "note"), base);
  EXPECT_NE(DocumentFingerprint(b, "note."), base);
  EXPECT_EQ(DocumentFingerprint(b, ""), DocumentFingerprint(b, nullptr));  // no comment = empty
  b.bytes[sizeof b.bytes - 1] ^= 1;  // a reserved byte counts too
  EXPECT_NE(DocumentFingerprint(b, "note"), base);
}

}  // namespace
