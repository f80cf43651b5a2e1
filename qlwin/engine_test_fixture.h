// Test fixture for the engine: a fresh dataset in a scratch directory, with
// a strings file and the user TESTER, opened for the test (on the
// test-support library, lib/testing).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/testing/child.h"
#include "lib/testing/dataset.h"
#include "lib/testing/faults.h"
#include "lib/testing/scratch.h"

#include "qlwin/layout/control.h"
#include "qlwin/layout/profile.h"
#include "qlwin/layout/user.h"
#include "qlwin/qlwin.h"
#include "qlwin/qlwin_admin.h"

using Rec = std::vector<unsigned char>;

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = scratch_.path();
    dir_ = scratch_ / "ds";
    strings_ = scratch_ / "QUILLON.CTX";
    qltest::WriteFile(strings_, "1\tDocument Number\n3630\tY\n3631\tN\n");
    unsigned char control[kControlSize] = {};
    layout::PutText(control, layout::control::kDatasetCode, "TESTDS");
    layout::PutText(control, layout::control::kDateFormat, "0MM/DD/YY");
    ASSERT_EQ(qltest::CreateDataset(dir_, control), 0) << EngGetLastError();
    ASSERT_EQ(Open(nullptr), 0);
    unsigned char user[layout::user::kSize] = {};
    layout::PutText(user, layout::user::kCode, "TESTER");
    ASSERT_EQ(EngInsert(kTabUser, user), 0);
    ASSERT_EQ(EngCloseDataset(), 0);
    ASSERT_EQ(Open("TESTER"), 0);
  }

  void TearDown() override {
    EngShutdown(2);
    qltest::SetFaults(nullptr);
  }

  int Open(const char* user) { return EngOpenDataset(dir_.c_str(), strings_.c_str(), nullptr, user); }

  // A profile record with the given numbers.
  static std::vector<unsigned char> Profile(uint32_t doc, uint32_t compound = 0) {
    std::vector<unsigned char> rec(layout::profile::kSize, 0);
    layout::PutU32(rec.data(), layout::profile::kDocNumber, doc);
    layout::PutU32(rec.data(), layout::profile::kCompoundNumber, compound);
    layout::PutU16(rec.data(), layout::profile::kVersionNumber, 1);
    layout::PutText(rec.data(), layout::profile::kName, "doc");
    return rec;
  }

  static uint32_t DocOf(const std::vector<unsigned char>& rec) {
    return layout::GetU32(rec.data(), layout::profile::kDocNumber);
  }

  // Runs fn in a child process (the parent's dataset must be closed); the
  // child's exit code is fn's result. Returns it.
  template <class Fn>
  static int InChild(Fn fn) {
    return qltest::InChild(fn);
  }

  qltest::ScratchDir scratch_;
  std::string root_, dir_, strings_;
};
