/*
 * Checks ActivityLine on records built in memory, with no dataset open. The fixture sets the zone
 * to UTC before each test, so a zone set by one test does not reach the next.
 */
#include "print/actlog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "qlwin/layout/activity.h"

namespace {

namespace la = layout::activity;

DateWords Words() {
  DateWords w;
  std::strcpy(w.monthNames[0], "Jan");
  return w;
}

class ActivityLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
  }
};

// The date and time fill 14 of 18 columns, so four spaces precede the fixed gap of seven. Version
// 12 prints as three spaces and then " 12", hence the four spaces before it.
TEST_F(ActivityLineTest, ColumnsAreCutAndTheVersionIsShownOnlyWithVersions) {
  unsigned char rec[la::kSize] = {};
  layout::PutU32(rec, la::kDocNumber, 7);
  layout::PutU32(rec, la::kTime, 757392780);  // 1994-01-01 02:53 UTC
  layout::PutText(rec, la::kUser, "LONGUSER");
  layout::PutText(rec, la::kText, "Profile changed by the program");  // 30 + more
  layout::PutU16(rec, la::kVersion, 12);

  std::string date = "01/01/94 02:53";  // 14 characters, padded to 18
  std::string without = date + "    " + "       " + "LONGUSER" + "     " +
                        "Profile changed by the program";
  without.resize(18 + 7 + 8 + 5 + 28);  // the stored text holds 28 characters
  without += "  ";                      // padded to its 30 columns
  EXPECT_EQ(ActivityLine(rec, false, "0MM/DD/YY", Words()), without);
  EXPECT_EQ(ActivityLine(rec, true, "0MM/DD/YY", Words()), without + "    12");
}

TEST_F(ActivityLineTest, TimesAreShownInTheLocalZone) {
  unsigned char rec[la::kSize] = {};
  layout::PutU32(rec, la::kTime, 757392780);
  // 02:53 less five hours is 21:53 on the previous day, which changes the year too; tzset makes
  // the new TZ take effect.
  setenv("TZ", "EST5", 1);  // five hours behind: the evening before
  tzset();
  std::string line = ActivityLine(rec, false, "0MM/DD/YYYY", Words());
  EXPECT_EQ(line.substr(0, 18), "12/31/1993 21:53  ");
}

}  // namespace
