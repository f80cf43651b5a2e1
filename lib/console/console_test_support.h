// For the test programs of the console, report and command-line modules:
// death tests in the "threadsafe" style, and scratch directories that such
// a death test's child removes too.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

#include <string>
#include <vector>

#include "lib/console/console.h"

namespace qltest {

// The child of a "threadsafe" death test re-runs the test program up to the
// death statement instead of continuing in a plain fork(), so it never
// inherits a lock that another thread held at the fork. Including this
// header in a test program is enough.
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
inline void ScreenOnStderr() {
  std::fflush(stdout);
  dup2(2, 1);
  SetMayShow();
}

// A fresh directory under /tmp, removed with everything in it when the
// object goes. A death test's child ends through ExitProgram without
// unwinding: its exit handlers remove the directories it made.
class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/ql-test-XXXXXX";
    const char* made = mkdtemp(tmpl);
    path_ = made != nullptr ? made : "/tmp";
    if (made == nullptr) ADD_FAILURE() << "mkdtemp failed";
    RemoveAtExit();
    Live().push_back(path_);
  }
  ~TempDir() {
    Remove(path_);
    std::erase(Live(), path_);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  static void Remove(const std::string& path) {
    if (path != "/tmp") (void)std::system(("rm -rf '" + path + "'").c_str());
  }
  // Never destroyed: the exit handlers run while the process ends.
  static std::vector<std::string>& Live() {
    static auto* dirs = new std::vector<std::string>;
    return *dirs;
  }
  static void RemoveAtExit() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    AddExitHandler(
        [](void*) {
          for (const std::string& dir : Live()) Remove(dir);
          Live().clear();
        },
        nullptr);
  }

  std::string path_;
};

}  // namespace qltest
