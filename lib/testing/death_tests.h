// Death tests of code that ends the run: included by a test program, it
// makes every death test "threadsafe" (the child re-runs the test program
// up to the death statement instead of continuing in a plain fork(), so it
// never inherits a lock another thread held at the fork).
#pragma once

#include <gtest/gtest.h>

namespace qltest {

class ThreadsafeDeathTests : public ::testing::Environment {
 public:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// gtest owns and deletes the environment.
inline ::testing::Environment* const kThreadsafeDeathTests =
    ::testing::AddGlobalTestEnvironment(new ThreadsafeDeathTests);

// In a death test: the screen's transcript goes to standard error, where
// the death test reads it, and messages show (as after the banner). What
// the test program had written to standard output goes out first.
void ScreenOnStderr();

}  // namespace qltest
