// Logs opened through OpenLog reach the disk only after the engine has
// committed the work they report; a run killed mid-way leaves no log line
// about work the dataset does not hold.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <filesystem>
#include <cstring>
#include <cstdio>

#include "lib/testing/child.h"
#include "lib/testing/dataset.h"
#include "lib/testing/faults.h"
#include "lib/testing/scratch.h"
#include "lib/testing/streams.h"
#include "lib/engine/dataset.h"
#include "lib/console/console.h"
#include "qlwin/layout/control.h"
#include "qlwin/layout/profile.h"
#include "qlwin/layout/screen.h"
#include "qlwin/layout/user.h"
#include "qlwin/qlwin.h"
#include "qlwin/qlwin_admin.h"

namespace {

using qltest::ReadFile;
using qltest::RunChild;
using qltest::ScratchDir;

class HeldLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qltest::MakeDataset(dir_);
    ds_ = dir_ / "ds";
    strings_ = dir_ / "QUILLON.CTX";
    log_ = dir_ / "run.log";
    // Groups end only by commit calls here, never by the engine's timer, so
    // a slow machine cannot commit a group that a test expects to be lost.
    ASSERT_EQ(EngOpenDataset(ds_.c_str(), strings_.c_str(), nullptr, nullptr), 0);
    ASSERT_EQ(EngSetSetting("group_ms", "3600000"), 0);
    EngCloseDataset();
  }

  // In a child: connect as a program does (data path and strings given).
  void Connect() {
    static char data[kDatasetPathSize], strs[kDatasetPathSize];
    std::snprintf(data, sizeof data, "%s", ds_.c_str());
    std::snprintf(strs, sizeof strs, "%s", strings_.c_str());
    static bool open = false;
    ConnectDataset("/nowhere/QLChgPro", data, strs, nullptr, &open, nullptr);
  }

  // In a child: Connect, then OpenLog(log_, mode, title) as the program start-up does.
  Stream* ConnectWithLog(const char* title = "Success Log", const char* mode = "w") {
    Connect();
    return OpenLog(log_.c_str(), mode, title, kOpenFatal, StdErr);
  }

  // Adds profile doc through the engine (a write of the open group).
  static void Insert(uint32_t doc) {
    unsigned char profile[layout::profile::kSize] = {};
    layout::PutU32(profile, layout::profile::kDocNumber, doc);
    if (EngInsert(kTabProfile, profile) != 0) ExitProgram(99);
  }

  [[noreturn]] static void Kill() {
    kill(getpid(), SIGKILL);
    for (;;) pause();
  }

  // After the child: does the dataset hold profile doc?
  bool Holds(uint32_t doc) {
    EXPECT_EQ(EngOpenDataset(ds_.c_str(), strings_.c_str(), nullptr, nullptr), 0);
    unsigned char profile[layout::profile::kSize] = {};
    layout::PutU32(profile, layout::profile::kDocNumber, doc);
    bool found = EngGetEqual(kTabProfile, 1, profile) == 0;
    EngCloseDataset();
    return found;
  }

  ScratchDir dir_;
  std::string ds_, strings_, log_;
};

TEST_F(HeldLogTest, LinesWaitForTheCommitOfTheWorkTheyReport) {
  auto r = RunChild([&] {
    Stream* log = ConnectWithLog();
    Insert(500);
    LogMsg(log, "Doc: 500 added");
    if (ReadFile(log_) != "") ExitProgram(20);  // not ahead of the commit
    if (EngCommit() != 0) ExitProgram(21);
    if (ReadFile(log_) != "Doc: 500 added\n") ExitProgram(22);
    Kill();
  });
  EXPECT_EQ(r.code, -SIGKILL) << r.output;
  EXPECT_TRUE(Holds(500));
  EXPECT_EQ(ReadFile(log_), "Doc: 500 added\n");
}

TEST_F(HeldLogTest, KilledMidGroupLosesTheWorkAndItsLinesTogether) {
  auto r = RunChild([&] {
    Stream* log = ConnectWithLog();
    Insert(500);
    LogMsg(log, "Doc: 500 added");
    EngCommit();
    Insert(501);
    LogMsg(log, "Doc: 501 added");
    Kill();
  });
  EXPECT_EQ(r.code, -SIGKILL) << r.output;
  EXPECT_TRUE(Holds(500));
  EXPECT_FALSE(Holds(501));
  EXPECT_EQ(ReadFile(log_), "Doc: 500 added\n");
}

TEST_F(HeldLogTest, TheProgramWaitingForTheUserCommitsFirst) {
  std::string answers = dir_ / "answers";
  qltest::WriteFile(answers, "x\n");
  auto r = RunChild([&] {
    Stream* log = ConnectWithLog();
    Insert(600);
    LogMsg(log, "Doc: 600 added");
    int fd = open(answers.c_str(), O_RDONLY);
    ConsoleSetInput(fd);
    PressAKey(kPressAlways);
    Kill();
  });
  EXPECT_EQ(r.code, -SIGKILL) << r.output;
  EXPECT_TRUE(Holds(600));
  EXPECT_EQ(ReadFile(log_), "Doc: 600 added\n");
}

TEST_F(HeldLogTest, CloseLogCommitsThenWritesTheRest) {
  auto r = RunChild([&] {
    Stream* log = ConnectWithLog("Success Log", "a");
    Insert(700);
    LogMsg(log, "Doc: 700 moved");
    if (CloseLog(log) != 0) ExitProgram(30);
    Kill();
  });
  EXPECT_EQ(r.code, -SIGKILL) << r.output;
  EXPECT_TRUE(Holds(700));
  EXPECT_EQ(ReadFile(log_), "Doc: 700 moved\n");
}

TEST_F(HeldLogTest, EveryExitCommitsAndWritesWhatIsHeld) {
  auto r = RunChild([&] {
    Stream* log = ConnectWithLog("Error Log");
    Insert(800);
    FatalMsg(12, log, "Stopped after document %d.\n", 800);
  });
  EXPECT_EQ(r.code, 12) << r.output;
  EXPECT_TRUE(Holds(800));
  EXPECT_EQ(ReadFile(log_), "Stopped after document 800.\n     Program Terminated.\n");
}

TEST_F(HeldLogTest, AClosedDatasetHasCommittedEverything) {
  auto r = RunChild([&] {
    Stream* log = ConnectWithLog();
    Insert(900);
    LogMsg(log, "Doc: 900 added");
    bool open = true;
    CloseDataset(&open, kHowFatal, StdErr);
    LogMsg(log, "Done.");
    CloseLog(log);  // no dataset open: nothing left to commit
    Kill();
  });
  EXPECT_EQ(r.code, -SIGKILL) << r.output;
  EXPECT_TRUE(Holds(900));
  EXPECT_EQ(ReadFile(log_), "Doc: 900 added\nDone.\n");
}

// Only uncommitted work holds a line back: after a commit (or in a run that
// has written nothing) a line is let through at once.
TEST_F(HeldLogTest, WithNothingUncommittedALineIsNotHeld) {
  auto r = RunChild([&] {
    Stream* log = ConnectWithLog();
    LogMsg(log, "before any write");
    if (StreamHeldBytes(log) != 0) ExitProgram(30);
    Insert(500);
    if (EngPendingWrites() < 1) ExitProgram(31);
    LogMsg(log, "Doc: 500 added");
    if (StreamHeldBytes(log) == 0) ExitProgram(32);  // held: its work is not committed
    if (EngCommit() != 0) ExitProgram(33);
    if (EngPendingWrites() != 0) ExitProgram(34);
    LogMsg(log, "after the commit");
    if (StreamHeldBytes(log) != 0) ExitProgram(35);
    if (CloseLog(log) != 0) ExitProgram(36);
  });
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(ReadFile(log_), "before any write\nDoc: 500 added\nafter the commit\n");
}

// A read-only walk (a print or check run) never commits before it ends; its
// log must not grow in memory with the documents walked.
TEST_F(HeldLogTest, AReadOnlyWalkKeepsItsHeldTextBounded) {
  const std::string line(99, 'x');
  const int lines = 4 * static_cast<int>(kHeldLogLimit) / 100;  // 4 times the bound
  auto r = RunChild([&] {
    Stream* log = ConnectWithLog("Error Log");
    std::size_t most = 0;
    unsigned char profile[layout::profile::kSize];
    for (int i = 0; i < lines; ++i) {
      if (ReadProfile(100 + i % 2, profile, log) != 0) ExitProgram(60);
      LogMsg(log, "%s", line.c_str());
      most = std::max(most, StreamHeldBytes(log));
    }
    if (most > kHeldLogLimit + line.size() + 1) ExitProgram(61);
    if (CloseLog(log) != 0) ExitProgram(62);
  });
  EXPECT_EQ(r.code, 0) << r.output;
  std::string text = ReadFile(log_);
  EXPECT_EQ(text.size(), static_cast<std::size_t>(lines) * (line.size() + 1));
  EXPECT_EQ(text.find_first_not_of(line[0] + std::string("\n")), std::string::npos);
}

// After the dataset closed nothing is left to commit: a log that goes on
// being written stays bounded too.
TEST_F(HeldLogTest, AfterTheDatasetClosedALogStaysBounded) {
  const std::string line(99, 'y');
  const int lines = 4 * static_cast<int>(kHeldLogLimit) / 100;
  auto r = RunChild([&] {
    Stream* log = ConnectWithLog("Error Log");
    bool open = true;
    CloseDataset(&open, kHowFatal, StdErr);
    std::size_t most = 0;
    for (int i = 0; i < lines; ++i) {
      LogMsg(log, "%s", line.c_str());
      most = std::max(most, StreamHeldBytes(log));
    }
    if (most > kHeldLogLimit + line.size() + 1) ExitProgram(65);
    if (CloseLog(log) != 0) ExitProgram(66);
  });
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(ReadFile(log_).size(), static_cast<std::size_t>(lines) * (line.size() + 1));
}

// Past the bound the open group is committed, so the text that goes out
// still never claims work the dataset does not hold.
TEST_F(HeldLogTest, PastTheBoundTheGroupIsCommittedBeforeTheTextGoesOut) {
  auto r = RunChild([&] {
    Stream* log = ConnectWithLog();
    Insert(500);
    int n = 0;
    while (StreamHeldBytes(log) < kHeldLogLimit) LogMsg(log, "Doc: 500 line %05d", n++);
    if (ReadFile(log_) != "") ExitProgram(70);  // at the bound, not beyond it
    LogMsg(log, "Doc: 500 line %05d", n++);     // past it: commit, then out
    if (StreamHeldBytes(log) != 0) ExitProgram(71);
    Insert(501);
    LogMsg(log, "Doc: 501 added");
    Kill();
  });
  EXPECT_EQ(r.code, -SIGKILL) << r.output;
  EXPECT_TRUE(Holds(500));
  EXPECT_FALSE(Holds(501));
  std::string text = ReadFile(log_);
  EXPECT_NE(text.find("Doc: 500 line 00000\n"), std::string::npos);
  EXPECT_EQ(text.find("Doc: 501"), std::string::npos);
  EXPECT_GT(text.size(), kHeldLogLimit);
}

// A failure logged at the bound: the commit that makes room waits until
// ReportEngError has shown the failed call's detail, then happens.
TEST_F(HeldLogTest, TheBoundNeverCommitsBetweenAFailureAndItsReport) {
  auto r = RunChild([&] {
    Stream* log = ConnectWithLog("Error Log");
    Insert(500);
    while (StreamHeldBytes(log) < kHeldLogLimit) LogMsg(log, "Doc: 500 noted");
    unsigned char profile[layout::profile::kSize];
    if (ReadProfile(999, profile, log) != kFailed) ExitProgram(80);
    if (StreamHeldBytes(log) != 0) ExitProgram(81);  // committed out after the report
    Kill();
  });
  EXPECT_EQ(r.code, -SIGKILL) << r.output;
  EXPECT_TRUE(Holds(500));
  std::string text = ReadFile(log_);
  const std::string tail =
      "Error reading profile for document 999.\n  Error: (-1, -101) Record not found\n";
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

// A commit that fails loses its group: the lines about that work must not
// go out with a later commit.
TEST_F(HeldLogTest, AFailedCommitDropsTheLinesOfItsGroup) {
  auto r = RunChild([&] {
    qltest::SetFaults("EngCommit:1:-1:-7");
    Stream* log = ConnectWithLog();
    Insert(500);
    LogMsg(log, "Doc: 500 added");
    if (CloseLog(log) != 0) ExitProgram(90);  // its commit fails: the line is dropped
    Stream* again = OpenLog(log_.c_str(), "a", "Success Log", kOpenFatal, StdErr);
    LogMsg(again, "Doc: 501 noted");
    if (EngCommit() != 0) ExitProgram(91);
    Kill();
  });
  EXPECT_EQ(r.code, -SIGKILL) << r.output;
  EXPECT_EQ(ReadFile(log_), "Doc: 501 noted\n");
}

// A group the engine's timer fails to commit is lost: neither a line logged
// next nor the next EngCommit (which commits later work) lets the lines
// about it out, and that EngCommit still reports the lost group.
TEST_F(HeldLogTest, AGroupLostInTheBackgroundTakesItsLinesAlong) {
  // Storing the activity of any group that holds document 501 fails, as a
  // full disk would: that group's commit fails and rolls it back.
  std::string db = ds_ + "/dataset.db";
  std::string trigger = "sqlite3 '" + db +
                        "' \"CREATE TRIGGER lose_501 BEFORE INSERT ON activity"
                        " WHEN EXISTS (SELECT 1 FROM profiles WHERE id = 501)"
                        " BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END\"";
  ASSERT_EQ(system(trigger.c_str()), 0);
  std::string probe = "sqlite3 '" + db + "' 'BEGIN IMMEDIATE; ROLLBACK' 2>/dev/null";
  struct Case {
    const char* name;
    bool log_first;  // a line is logged before the program calls the engine again
  };
  for (const Case& c : {Case{"a line logged next", true}, Case{"EngCommit next", false}}) {
    SCOPED_TRACE(c.name);
    std::string empty = "sqlite3 '" + db + "' 'DELETE FROM profiles; DELETE FROM activity'";
    ASSERT_EQ(system(empty.c_str()), 0);
    auto r = RunChild([&] {
      Stream* log = ConnectWithLog();
      if (EngSetSetting("group_ms", "20") != 0) ExitProgram(100);
      Insert(500);
      LogMsg(log, "Doc: 500 added");
      if (EngCommit() != 0) ExitProgram(101);
      Insert(501);
      LogMsg(log, "Doc: 501 added");
      // The open group holds the dataset's write lock until the timer's
      // commit has failed and rolled it back; this process stays out of the
      // engine meanwhile.
      int tries = 0;
      while (system(probe.c_str()) != 0) {
        if (++tries > 3000) ExitProgram(102);
        usleep(10000);
      }
      if (c.log_first) {
        LogMsg(log, "Doc: 501 checked");
        Insert(502);
        LogMsg(log, "Doc: 502 added");
      }
      int rc = EngCommit();  // commits 502 if inserted; reports the lost group
      char why[200];
      EngGetErrorText(why, sizeof why);
      if (rc != -1 || std::string(why).find("background commit failed") == std::string::npos)
        ExitProgram(104);
      if (!c.log_first) {
        Insert(502);
        LogMsg(log, "Doc: 502 added");
      }
      if (EngCommit() != 0) ExitProgram(105);
      Kill();
    });
    EXPECT_EQ(r.code, -SIGKILL) << r.output;
    EXPECT_TRUE(Holds(500));
    EXPECT_FALSE(Holds(501));
    EXPECT_TRUE(Holds(502));
    EXPECT_EQ(ReadFile(log_), "Doc: 500 added\nDoc: 502 added\n");
  }
}

TEST_F(HeldLogTest, InputFilesAreReadAsUsual) {
  std::string input = dir_ / "list.txt";
  qltest::WriteFile(input, "100\n101\n");
  auto r = RunChild([&] {
    Connect();
    Stream* in = OpenLog(input.c_str(), "r", "input", kOpenFatal, StdErr);
    char line[16];
    if (std::fgets(line, sizeof line, StreamFile(in)) == nullptr) ExitProgram(40);
    if (std::string(line) != "100\n") ExitProgram(41);
    CloseLog(in);
  });
  EXPECT_EQ(r.code, 0) << r.output;
}

TEST_F(HeldLogTest, AFileThatDoesNotOpenGivesItsHandleBack) {
  std::string bad = dir_ / "no/such/dir/run.log";
  auto r = RunChild([&] {
    Connect();
    Stream* report = qltest::OpenTextStream(dir_ / "report.txt");
    if (OpenLog(bad.c_str(), "w", "Success Log", kOpenReport, report) != nullptr) ExitProgram(50);
    CloseStream(report);
    ReleaseHandle();  // nothing outstanding: the engine refuses, code 7
  });
  EXPECT_EQ(r.code, 7) << r.output;
  EXPECT_EQ(ReadFile(dir_ / "report.txt"), "Cannot open the Success Log file: " + bad + "\n");
}

TEST_F(HeldLogTest, ALogThatMustOpenEndsTheRunWithCode2) {
  std::string bad = dir_ / "no/such/dir/run.log";
  auto r = RunChild([&] {
    Connect();
    OpenLog(bad.c_str(), "w", "Success Log", kOpenFatal, StdErr);
  });
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(r.Has("Cannot open the Success Log file: " + bad))
      << r.output;
}

// Work the engine could not keep ends the run with exit code 7: at the next
// document of a walk (ReadProfile), at the final commit, at a failed close.
TEST_F(HeldLogTest, AGroupThatDoesNotCommitStopsTheWalkAtTheNextDocument) {
  auto r = RunChild([&] {
    setenv("QL_FAULT", "CommitGroup:1:-1:-107", 1);
    EngFaultReset();
    Connect();
    Insert(500);
    EngCommit();  // fails; the group is undone
    unsigned char profile[layout::profile::kSize];
    ReadProfile(501, profile, StdErr);
    ExitProgram(60);  // not reached
  });
  EXPECT_EQ(r.code, 7) << r.output;
  EXPECT_TRUE(r.Has("Error committing changes to the dataset.\n  Error: (-1, -107) I/O error\n"
                    "Program aborted."))
      << r.output;
  EXPECT_FALSE(Holds(500));
}

TEST_F(HeldLogTest, ABackgroundCommitThatFailsStopsTheWalkWithItsText) {
  auto r = RunChild([&] {
    Connect();
    if (EngSetSetting("group_ms", "20") != 0) ExitProgram(61);
    setenv("QL_FAULT", "CommitGroup:1:-1:-107", 1);
    EngFaultReset();
    Insert(500);
    usleep(300 * 1000);  // the engine's timer commits the group, and fails
    unsigned char profile[layout::profile::kSize];
    ReadProfile(501, profile, StdErr);
    ExitProgram(62);  // not reached
  });
  EXPECT_EQ(r.code, 7) << r.output;
  EXPECT_TRUE(r.Has("Error committing changes to the dataset.\n  Error: (-1, -107) I/O error\n"
                    "Program aborted."))
      << r.output;
  EXPECT_FALSE(r.Has("Error reading profile")) << r.output;
  EXPECT_FALSE(Holds(500));
}

TEST_F(HeldLogTest, AFinalCommitThatFailsEndsTheRunWithCode7) {
  auto r = RunChild([&] {
    setenv("QL_FAULT", "CommitGroup:1:-1:-107", 1);
    EngFaultReset();
    Stream* log = ConnectWithLog();
    Insert(500);
    LogMsg(log, "Doc: 500 added");
    ExitProgram(0);  // the exit's commit fails
  });
  EXPECT_EQ(r.code, 7) << r.output;
  EXPECT_TRUE(r.Has("Error committing changes to the dataset.")) << r.output;
  EXPECT_EQ(ReadFile(log_), "");
  EXPECT_FALSE(Holds(500));
}

TEST_F(HeldLogTest, AFailedCloseOrShutdownEndsTheRunWithCode7) {
  for (const char* fault : {"EngCloseDataset:1+:-1:-22", "EngShutdown:1+:-1:-22",
                            "EngCloseDataset:1+:-1:-22,EngShutdown:1+:-1:-22"}) {
    SCOPED_TRACE(fault);
    auto r = RunChild([&] {
      setenv("QL_FAULT", fault, 1);
      EngFaultReset();
      static bool open = false;
      static char data[kDatasetPathSize], strs[kDatasetPathSize];
      std::snprintf(data, sizeof data, "%s", ds_.c_str());
      std::snprintf(strs, sizeof strs, "%s", strings_.c_str());
      ConnectDataset("/nowhere/QLChgPro", data, strs, nullptr, &open, nullptr);
      AddExitHandler([](void*) { EndDataset(&open); }, nullptr);
      Insert(500);
      ExitProgram(0);
    });
    EXPECT_EQ(r.code, 7) << r.output;
    EXPECT_TRUE(r.Has("Error closing the dataset.")) << r.output;
    // The engine's own exit still closes the dataset it could not close.
    EXPECT_TRUE(Holds(500));
  }
}

TEST_F(HeldLogTest, ALocalFileGoesOnlyAfterTheCommitOfTheWorkThatReplacesIt) {
  std::string kept = dir_ / "original-kept", gone = dir_ / "original-gone";
  auto r = RunChild([&] {
    qltest::WriteFile(kept, "k");
    qltest::WriteFile(gone, "g");
    Connect();
    Insert(500);
    RemoveLocalFileAfterCommit(gone.c_str());
    if (ReadFile(gone) != "g") ExitProgram(70);  // not ahead of the commit
    if (EngCommit() != 0) ExitProgram(71);
    if (std::filesystem::exists(gone)) ExitProgram(72);
    // The work is lost (a failed commit): the original stays.
    setenv("QL_FAULT", "CommitGroup:1:-1:-107", 1);
    EngFaultReset();
    Insert(501);
    RemoveLocalFileAfterCommit(kept.c_str());
    EngCommit();
    if (EngCommit() != 0) ExitProgram(73);  // a later group commits
    Kill();
  });
  EXPECT_EQ(r.code, -SIGKILL) << r.output;
  EXPECT_FALSE(std::filesystem::exists(gone));
  EXPECT_EQ(ReadFile(kept), "k");
}

}  // namespace
