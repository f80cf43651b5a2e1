/*
 * Runs RetentionDueText over a table of dates, periods, actions and formats with fixed words, so
 * the expected texts depend on no strings file.
 */
#include "print/retention.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

DateWords Words() {
  DateWords w;
  const char* names[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int i = 0; i < 12; ++i) std::strcpy(w.monthNames[i], names[i]);
  return w;
}

// Only "A" picks the archive word: the table's "D" and its empty action both give "Delete".
const RetentionWords kWords{"A", "Archive", "Delete"};

TEST(RetentionDueText, DueTheDayAfterTheRetentionPeriod) {
  // An empty expect means no line, as with 0 days or a 0 date.
  struct Case {
    PackedDate revised;
    uint16_t days;
    const char* action;
    const char* format;
    const char* expect;
  } cases[] = {
      {MakeDate(1, 15, 1994), 30, "A", "DD MMM YYYY", "Archive 15 Feb 1994"},
      {MakeDate(1, 15, 1994), 30, "D", "0MM/DD/YY", "Delete 02/15/94"},
      {MakeDate(2, 27, 1996), 1, "", "0MM/DD/YYYY", "Delete 02/29/1996"},
      {MakeDate(12, 31, 1999), 0 + 1, "A", "0MM/DD/YYYY", "Archive 01/02/2000"},
      {MakeDate(1, 15, 1994), 0, "A", "0MM/DD/YY", ""},
      {0, 30, "A", "0MM/DD/YY", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RetentionDueText(c.revised, c.days, c.action, kWords, c.format, Words()),
              c.expect);
}

}  // namespace
