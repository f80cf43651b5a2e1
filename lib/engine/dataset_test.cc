// Opening, closing, the control record, profiles and screens over a real
// dataset; the failure table's messages and exit codes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <filesystem>
#include <cstdio>

#include "lib/testing/child.h"
#include "lib/testing/dataset.h"
#include "lib/testing/scratch.h"
#include "lib/testing/streams.h"
#include "lib/engine/dataset.h"
#include "lib/engine/held_logs.h"
#include "lib/engine/lost_work.h"
#include "lib/console/console.h"
#include "qlwin/layout/control.h"
#include "qlwin/layout/profile.h"
#include "qlwin/layout/screen.h"
#include "qlwin/layout/user.h"
#include "qlwin/qlwin.h"
#include "qlwin/qlwin_admin.h"

namespace {

using qltest::RunChild;
using qltest::ScratchDir;
namespace fs = std::filesystem;

// Each test gets a new fixture with its own scratch dataset, strings file and message stream. The
// dataset is only made, not opened, so a test calls Open() itself or tries a failing open.
class DatasetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qltest::MakeDataset(dir_);
    ds_ = dir_ / "ds";
    strings_ = dir_ / "QUILLON.CTX";
    out_ = qltest::OpenTextStream(dir_ / "messages.txt");
  }
  // A test that closed the dataset itself has cleared open_, so no second close is tried. The
  // close also drops the cached control record, which is process-wide and would otherwise reach
  // the next test.
  void TearDown() override {
    if (open_) CloseDataset(&open_, kHowReport, nullptr);
    CloseStream(out_);
  }
  // Returns void because ASSERT_EQ leaves the function with a plain return.
  void Open() { ASSERT_EQ(OpenDataset(ds_.c_str(), &open_, strings_.c_str(), nullptr, nullptr,
                                      kHowReport, out_), 0); }
  std::string Messages() { return qltest::StreamText(out_); }

  ScratchDir dir_;
  std::string ds_, strings_;
  Stream* out_ = nullptr;
  // Handed to the code under test as its open indicator and read again by TearDown. It must start
  // false, since a failed OpenDataset leaves it untouched.
  bool open_ = false;
};

TEST_F(DatasetTest, OpenSetsTheIndicatorCloseClearsIt) {
  Open();
  EXPECT_TRUE(open_);
  EXPECT_EQ(CloseDataset(&open_, kHowReport, out_), 0);
  EXPECT_FALSE(open_);
  EXPECT_EQ(Messages(), "");
}

TEST_F(DatasetTest, OpenFailureReportsEveryDetailLineAndReturns200) {
  std::string missing = dir_ / "nothing";
  EXPECT_EQ(OpenDataset(missing.c_str(), &open_, strings_.c_str(), "pers.ctx", "SMITH",
                        kHowReport, out_),
            200);
  EXPECT_FALSE(open_);
  // Comparing the whole text fixes the order too: the detail lines come first, the engine's error
  // last.
  EXPECT_EQ(Messages(), "ERROR: trying to open dataset " + missing + "\n" +
                            "       QL string file was " + strings_ + ".\n" +
                            "       Personal string file was pers.ctx.\n" +
                            "       User name was SMITH.\n" +
                            "  Error: (-1, -108) File does not exist\n");
}

// The two lines are left out on different conditions: the personal file's only for a null pointer,
// the user's for null or an empty name.
TEST_F(DatasetTest, OpenFailureLeavesOutAbsentPersonalFileAndEmptyUser) {
  std::string missing = dir_ / "nothing";
  EXPECT_EQ(OpenDataset(missing.c_str(), &open_, strings_.c_str(), nullptr, "", kHowReport, out_),
            200);
  EXPECT_EQ(Messages().find("Personal"), std::string::npos);
  EXPECT_EQ(Messages().find("User name"), std::string::npos);
}

TEST_F(DatasetTest, OpenFailureWithHow3EndsTheRunWithCode8) {
  std::string missing = dir_ / "nothing";
  // Needs a child process, because kHowFatal ends in ExitProgram and would take the test program
  // with it.
  auto r = RunChild([&] {
    bool open = false;
    OpenDataset(missing.c_str(), &open, strings_.c_str(), nullptr, "JONES", kHowFatal, StdErr);
  });
  EXPECT_EQ(r.code, 8);
  EXPECT_TRUE(r.Has("ERROR: trying to open dataset " + missing))
      << r.output;
}

TEST_F(DatasetTest, UnknownUserDoesNotOpenTheDataset) {
  EXPECT_EQ(OpenDataset(ds_.c_str(), &open_, strings_.c_str(), nullptr, "NOBODY", kHowReport,
                        out_),
            200);
  EXPECT_FALSE(open_);
  // The dataset itself exists, so the user name alone makes the open fail. The searched text spans
  // two lines, which also proves that the error directly follows the name.
  EXPECT_NE(Messages().find("       User name was NOBODY.\n  Error: (-1, -101) Record not found\n"),
            std::string::npos)
      << Messages();
}

TEST_F(DatasetTest, CloseFailureReportsAndWithHow3EndsTheRunWithCode7) {
  bool open = true;  // claims open, but nothing is
  // CloseDataset sets the indicator but does not consult it, so the engine is asked to close in
  // any case and answers -112.
  EXPECT_EQ(CloseDataset(&open, kHowReport, out_), 200);
  EXPECT_EQ(Messages(), "Error closing the dataset.\n  Error: (-1, -112) File not open\n");
  auto r = RunChild([] {
    bool open = true;
    CloseDataset(&open, kHowFatal, StdErr);
  });
  EXPECT_EQ(r.code, 7);
  EXPECT_TRUE(r.Has("Error closing the dataset.")) << r.output;
}

// A batch the program rolls back on purpose loses no work (no exit code 7);
// a batch still open when the run ends is work the run did not keep.
TEST_F(DatasetTest, ABatchRolledBackOnPurposeIsNoLostWork) {
  // In children: lost work is remembered for the rest of a process.
  auto batch = [this](bool onPurpose) {
    return RunChild([this, onPurpose] {
      bool open = false;
      ASSERT_EQ(OpenDataset(ds_.c_str(), &open, strings_.c_str(), nullptr, nullptr, kHowReport,
                            StdErr), 0);
      // ConnectDataset would install these hooks; OpenDataset alone does not.
      InstallEngineHooks();
      unsigned char p[layout::profile::kSize] = {};
      layout::PutU32(p, layout::profile::kDocNumber, 901);
      ASSERT_EQ(EngBeginBatch(), 0);
      ASSERT_EQ(EngInsert(kTabProfile, p), 0);
      // Both ways undo the insert and return 0. They differ in whether the run counts the undone
      // write as lost work.
      ASSERT_EQ(onPurpose ? RollBackBatch() : EngEndBatch(0), 0);
      unsigned char read[layout::profile::kSize] = {};
      layout::PutU32(read, layout::profile::kDocNumber, 901);
      if (EngGetEqual(kTabProfile, 1, read) == 0) PrintMsg("the batch was kept\n");
      // Carries the child's WorkLost() out as its exit code: 0 after RollBackBatch, 7 after a bare
      // EngEndBatch(0).
      ExitProgram(WorkLost() ? 7 : 0);
    });
  };
  auto asked = batch(true);
  EXPECT_EQ(asked.code, 0) << asked.output;
  EXPECT_FALSE(asked.Has("the batch was kept")) << asked.output;
  auto undone = batch(false);
  EXPECT_EQ(undone.code, 7) << undone.output;
}

// EngShutdown(2) runs in all three calls, so this also shows that repeating it gives 0. Only the
// close depends on the indicator.
TEST_F(DatasetTest, EndDatasetClosesOnlyAnOpenDataset) {
  Open();
  EXPECT_EQ(EndDataset(&open_), 0);
  EXPECT_FALSE(open_);
  // Nothing open any more: no close attempt, no message.
  EXPECT_EQ(EndDataset(&open_), 0);
  EXPECT_EQ(EndDataset(nullptr), 0);
  EXPECT_EQ(Messages(), "");
}

TEST_F(DatasetTest, ReadControlReadsOnceUntilTheDatasetCloses) {
  Open();
  const unsigned char* first = ReadControl();
  EXPECT_TRUE(layout::TextIs(first, layout::control::kDatasetCode, "DEMO"));
  // Change the stored record: the cached copy stays.
  unsigned char changed[kControlSize];
  // Edits a copy: the returned buffer is the cache itself, and changing it would spoil the
  // comparison below.
  std::memcpy(changed, first, kControlSize);
  layout::PutText(changed, layout::control::kDatasetCode, "OTHER");
  ASSERT_EQ(EngWriteControl(changed), 0);
  const unsigned char* second = ReadControl();
  // The same address shows that no new buffer was made, and the old code in the next check that
  // the buffer was not filled again. CloseDataset frees it, so neither pointer may be used after
  // the close.
  EXPECT_EQ(second, first);
  EXPECT_TRUE(layout::TextIs(second, layout::control::kDatasetCode, "DEMO"));
  // After a close the next run of reads sees the new record.
  ASSERT_EQ(CloseDataset(&open_, kHowReport, out_), 0);
  Open();
  EXPECT_TRUE(layout::TextIs(ReadControl(), layout::control::kDatasetCode, "OTHER"));
}

TEST_F(DatasetTest, ReadControlFailureEndsTheRunWithCode9) {
  // Relies on no control record being cached, since ReadControl returns a cached one without
  // asking the engine.
  auto r = RunChild([] { ReadControl(); });  // no dataset open
  EXPECT_EQ(r.code, 9);
  EXPECT_TRUE(r.Has("ERROR: Can't read control file.")) << r.output;
}

TEST_F(DatasetTest, ReadProfileFoundAndNotFound) {
  Open();
  unsigned char profile[layout::profile::kSize];
  EXPECT_EQ(ReadProfile(100, profile, out_), 0);
  EXPECT_EQ(layout::GetU32(profile, layout::profile::kDocNumber), 100u);
  EXPECT_TRUE(layout::TextIs(profile, layout::profile::kName, "First"));

  // Filled with a non-zero pattern so that the zero check below proves ReadProfile cleared the
  // buffer, including the number it had put in as the key.
  std::memset(profile, 0x55, sizeof profile);
  // Above 2147483647, so a signed 32-bit step on the way to the message would print -294967296
  // instead.
  EXPECT_EQ(ReadProfile(4000000000u, profile, out_), 200);
  EXPECT_EQ(Messages(),
            "Error reading profile for document 4000000000.\n"
            "  Error: (-1, -101) Record not found\n");
  unsigned char zeros[layout::profile::kSize] = {};
  EXPECT_EQ(std::memcmp(profile, zeros, sizeof zeros), 0);
  // Without a stream: silent.
  EXPECT_EQ(ReadProfile(7, profile, nullptr), 200);
  EXPECT_EQ(Messages().find("document 7"), std::string::npos);
}

TEST_F(DatasetTest, FindUserScreenReadsTheUsersScreenDefinition) {
  Open();
  unsigned char screen[layout::screen::kSize];
  // Codes are normalised before the lookup.
  char code[] = "jones ";
  EXPECT_EQ(FindUserScreen(code, screen, out_), 0);
  EXPECT_TRUE(layout::TextIs(screen, layout::screen::kCode, "MAIN"));
  // FindUserScreen writes the code into the buffer as its search key. This byte comes from the
  // stored record and so proves the read.
  EXPECT_EQ(screen[layout::screen::kLayoutTable.offset], 7);
  EXPECT_EQ(Messages(), "");
}

TEST_F(DatasetTest, FindUserScreenFailures) {
  Open();
  unsigned char screen[layout::screen::kSize];
  // The internal byte C9 must appear in the message as the native pair C3 89.
  EXPECT_EQ(FindUserScreen("SM\xC9TH", screen, out_), 200);
  // This user exists but names a screen that does not, so the message gives the screen's code, not
  // the user's.
  EXPECT_EQ(FindUserScreen("LOST", screen, out_), 200);
  EXPECT_EQ(FindUserScreen("SMITH", screen, nullptr), 200);
  EXPECT_EQ(Messages(),
            "Could not find user SM\xC3\x89TH.\n"
            "  Error: (-1, -101) Record not found\n"
            "Could not find the screen definition NOSUCH.\n"
            "  Error: (-1, -101) Record not found\n");
}

TEST_F(DatasetTest, ConnectDatasetFindsPathAndStringsBesideTheProgram) {
  qltest::WriteFile(dir_ / "bin/datapath", ds_ + "\n");
  qltest::WriteFile(dir_ / "bin/QUILLON.CTX", qltest::kTestStrings);
  std::string program = dir_ / "bin/QLChgPro";
  char data[kDatasetPathSize] = "";
  char strs[kDatasetPathSize] = "";
  char user[kDatasetPathSize] = "jones";
  // Runs in the test process, so the wait hook and exit handler it installs stay for the tests
  // that follow.
  ConnectDataset(program.c_str(), data, strs, nullptr, &open_, user);
  EXPECT_TRUE(open_);
  EXPECT_EQ(std::string(data), ds_);
  EXPECT_EQ(std::string(strs), dir_ / "bin/QUILLON.CTX");
  char out[81];
  // Shows that the engine really uses the strings file found beside the program.
  EXPECT_STREQ(GetStr(5, 0, out, sizeof out, nullptr, StdErr), "Document Type");
}

TEST_F(DatasetTest, ConnectDatasetConvertsTheGivenTextsToInternal) {
  // A dataset directory with a native name: the engine gets it internal and
  // still opens it.
  std::string native_dir = dir_ / "caf\xC3\xA9";
  // The accented letter is two bytes in native form and one in internal form, so converting in
  // place shortens the path.
  std::string expected = dir_ / "caf\xE9";
  ASSERT_EQ(EngCreateDataset(expected.c_str(), nullptr), 0);  // takes it internal
  ASSERT_TRUE(fs::is_directory(native_dir));
  std::string strings_dir = dir_.path();
  auto r = RunChild([&] {
    char data[kDatasetPathSize];
    std::snprintf(data, sizeof data, "%s", native_dir.c_str());
    char strs[kDatasetPathSize];
    std::snprintf(strs, sizeof strs, "%s", strings_dir.c_str());
    bool open = false;
    // Both paths are given, so the program's directory, which need not exist, is not searched.
    ConnectDataset("/nowhere/QLMove", data, strs, nullptr, &open, nullptr);
    // Codes 20 and 21 tell the two failures apart, and from the 5 and 8 with which ConnectDataset
    // itself ends a run.
    if (!open) ExitProgram(20);
    if (std::string(data) != expected) ExitProgram(21);
  });
  EXPECT_EQ(r.code, 0) << r.output;
}

TEST(FileHandles, ReleaseWithoutRequestEndsTheRunWithCode7) {
  auto r = RunChild([] { ReleaseHandle(); });
  EXPECT_EQ(r.code, 7);
  EXPECT_TRUE(r.Has("ReleaseHandle() - error releasing a file handle back to Quillon."))
      << r.output;
  EXPECT_TRUE(r.Has("  Error: (-1, -3) Invalid parameter")) << r.output;
  EXPECT_TRUE(r.Has("Program aborted.")) << r.output;
}

TEST(FileHandles, RequestingBeyondTheEnginesLimitEndsTheRunWithCode7) {
  auto r = RunChild([] {
    // The count is only a ceiling: the first refused request ends the child. Were none refused,
    // the loop would finish and the code would not be 7.
    for (int i = 0; i < 100000; ++i) RequestHandle();
  });
  EXPECT_EQ(r.code, 7);
  EXPECT_TRUE(r.Has("RequestHandle() - error Requesting a file handle."))
      << r.output;
  EXPECT_TRUE(r.Has("  Error: (-1, -109) Max files exceeded"))
      << r.output;
}

}  // namespace
