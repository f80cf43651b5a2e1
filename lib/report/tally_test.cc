/*
 * Checks CountLine on counts filled in by hand, then the process-wide tally through the calls that
 * change it. The tally outlives a single test, so the test that uses it resets it before, between
 * and after its steps, while the CountLine tests pass their own TallyCounts and depend on no
 * shared state.
 */
#include "lib/report/tally.h"

#include <gtest/gtest.h>

namespace {

const CountWords kWords = {.one = "document", .many = "documents", .done = "changed",
                           .unchanged = "unchanged", .passedOver = "passed over",
                           .dryDone = "would be changed"};
// The null words make CountLine fall back on its default wording.
const CountWords kShort = {.one = "line", .many = "lines", .done = "imported",
                           .unchanged = nullptr, .passedOver = nullptr};

TEST(CountLine, InTheProgramsWords) {
  TallyCounts c;
  c.done = 990;
  c.passedOver = 6;
  c.failed = 4;
  EXPECT_EQ(CountLine(kWords, c), "1000 documents: 990 changed, 6 passed over, 4 failed.");
  EXPECT_EQ(CountLine(kWords, c, true),
            "1000 documents: 990 would be changed, 6 passed over, 4 failed.");
  // A total of 0 takes the plural word, and the done and failed parts show even at 0.
  EXPECT_EQ(CountLine(kWords, TallyCounts{}), "0 documents: 0 changed, 0 failed.");
  TallyCounts one;
  one.done = 1;
  EXPECT_EQ(CountLine(kShort, one), "1 line: 1 imported, 0 failed.");
}

TEST(CountLine, PartsAlwaysAddUpAndRefusedItemsAreNamed) {
  TallyCounts c;
  c.done = 2;
  c.passedOver = 1;  // the program has no word for it: shown all the same
  c.refusedItems = 1;
  // The total is 2 + 1 = 3: the refused item stays out of it and gets its own sentence.
  EXPECT_EQ(CountLine(kShort, c),
            "3 lines: 2 imported, 1 passed over, 0 failed. 1 list item refused.");
  c.refusedItems = 2;
  EXPECT_TRUE(c.anyFailed());
  EXPECT_EQ(CountLine(kShort, c),
            "3 lines: 2 imported, 1 passed over, 0 failed. 2 list items refused.");
}

TEST(Tally, CountsStartTheWalkAndResetClearsIt) {
  ResetTally();
  EXPECT_FALSE(TallyStarted());
  StartTally();
  EXPECT_TRUE(TallyStarted());
  ResetTally();
  CountOutcome(Outcome::kFailed);
  CountOutcome(Outcome::kDone);
  CountOutcome(Outcome::kUnchanged);
  CountOutcome(Outcome::kPassedOver);
  EXPECT_TRUE(TallyStarted());
  EXPECT_EQ(Tally().total(), 4u);
  EXPECT_TRUE(Tally().anyFailed());
  ResetTally();
  CountRefusedItem();
  EXPECT_TRUE(TallyStarted());
  // A refused item makes the run a failed one without adding to the total.
  EXPECT_EQ(Tally().total(), 0u);
  EXPECT_TRUE(Tally().anyFailed());
  ResetTally();
}

}  // namespace
