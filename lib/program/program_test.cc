// The skeleton as a program sees it: a small program described by a
// ProgramDef runs in a child process on a real dataset; its transcript,
// logs and exit code show what the skeleton did for it.
#include "lib/program/program.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>
#include <filesystem>
#include <cstring>
#include <cstdio>

#include "lib/console/console.h"
#include "lib/testing/child.h"
#include "lib/testing/dataset.h"
#include "lib/testing/scratch.h"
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

// What the test program saw and did, kept where its routines can reach it.
std::string g_trace;
unsigned char g_own = 0;

void Trace(const char* step) {
  g_trace += step;
  g_trace += ' ';
}

void TestUsage() { PrintMsg("usage of the test program\n"); }

void TestInit() {
  Trace("init");
  // The logs are open when init runs.
  LogMsg(g_program.success, "init: success log open");
  LogMsg(g_program.err, "init: error stream ready");
}

int TestRun(int count, char** list) {
  Trace("run");
  for (int i = 1; i < count; ++i) LogMsg(g_program.success, "positional %s", list[i]);
  return g_own ? 42 : kExitNormal;
}

void TestExit() {
  // The program's exit step comes first: the logs are still open.
  Trace("exit");
  LogMsg(g_program.success, "exit: %s", g_trace.c_str());
  PrintMsg("dataset still open at the exit step: %d\n", g_program.datasetOpen ? 1 : 0);
}

SwitchDef g_testSwitches[] = {
    {"OWN", nullptr, 0, &g_own, nullptr, SW_NOVALUE},
    DataSwitch(),
    StrdirSwitch(),
    UserSwitch(),
    LogSwitch(),
    ErrSwitch(),
    StatSwitch(),
    HelpSwitch("?"),
    HelpSwitch("H"),
    HelpSwitch("HELP"),
    DebugSwitch(),
    kEndOfSwitches,
};

ProgramDef TestProgram() {
  return {
      .name = "QLSkeleton",
      .build = 7,
      .minPositional = 1,
      .switches = g_testSwitches,
      .usage = TestUsage,
      .init = TestInit,
      .run = TestRun,
      .exit = TestExit,
      .options = kDebugSetsStat | kClearStatusAtExit,
  };
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { qltest::MakeDataset(dir_); }

  // Runs the test program with the arguments in a child process; the lock
  // file of the one-copy rule lives in the scratch directory.
  qltest::ChildResult Run(std::vector<std::string> args, ProgramDef def = TestProgram()) {
    return RunChild([&] {
      setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
      static ProgramDef kept;
      kept = def;
      static std::vector<std::string> words;
      words = args;
      words.insert(words.begin(), dir_ / "QLSkeleton");
      static std::vector<char*> argv;
      for (std::string& w : words) argv.push_back(w.data());
      argv.push_back(nullptr);
      ProgramMain(kept, static_cast<int>(words.size()), argv.data());
    });
  }

  std::string DataSwitchArg() const { return "/data=" + dir_ / "ds"; }
  std::string StrdirArg() const { return "/strdir=" + dir_.path(); }

  ScratchDir dir_;
};

TEST_F(ProgramTest, StartUpRunAndExitStepInOrderWithTheLogsOpenThroughout) {
  auto r = Run({DataSwitchArg(), StrdirArg(), "/user=jones", "/log=" + dir_ / "ok.log",
                "/err=" + dir_ / "err.log", "100", "101"});
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_TRUE(r.Has("Quillon QLSkeleton  Version 4.0-07")) << r.output;
  EXPECT_TRUE(r.Has("dataset still open at the exit step: 1")) << r.output;
  EXPECT_EQ(ReadFile(dir_ / "ok.log"),
            "init: success log open\n"
            "positional 100\n"
            "positional 101\n"
            "exit: init run exit \n");
  EXPECT_EQ(ReadFile(dir_ / "err.log"), "init: error stream ready\n");
}

TEST_F(ProgramTest, TheRunsResultIsTheExitCode) {
  auto r = Run({DataSwitchArg(), StrdirArg(), "/own", "1"});
  EXPECT_EQ(r.code, 42) << r.output;
}

TEST_F(ProgramTest, UsageErrorsAndHelpSwitchesShowTheUsageTextAndEndWith1) {
  for (const char* help : {"/?", "/h", "/HELP"}) {
    auto r = Run({help, "1"});
    EXPECT_EQ(r.code, kExitUsage) << help;
    EXPECT_TRUE(r.Has("usage of the test program")) << help << r.output;
  }
  auto missing = Run({DataSwitchArg()});
  EXPECT_EQ(missing.code, kExitUsage);
  EXPECT_TRUE(missing.Has("Required argument(s) missing.")) << missing.output;
  auto unknown = Run({"/nosuch", "1"});
  EXPECT_EQ(unknown.code, kExitUsage);
  EXPECT_TRUE(unknown.Has("Unknown switch. (NOSUCH)")) << unknown.output;
}

TEST_F(ProgramTest, ALogThatCannotBeCreatedEndsTheRunWith2UnderItsTitle) {
  auto r = Run({DataSwitchArg(), StrdirArg(), "/log=" + dir_ / "no/such/dir/ok.log", "1"});
  EXPECT_EQ(r.code, kExitNoFile);
  EXPECT_TRUE(r.Has("Cannot open the Success Log file: " + dir_ / "no/such/dir/ok.log"))
      << r.output;
  ProgramDef def = TestProgram();
  def.errorLogTitle = "error";
  auto e = Run({DataSwitchArg(), StrdirArg(), "/err=" + dir_ / "no/such/dir/e.log", "1"}, def);
  EXPECT_EQ(e.code, kExitNoFile);
  EXPECT_TRUE(e.Has("Cannot open the error file: " + dir_ / "no/such/dir/e.log")) << e.output;
}

TEST_F(ProgramTest, TheDatasetMustOpen) {
  auto r = Run({"/data=" + dir_ / "nothing-here", StrdirArg(), "1"});
  EXPECT_EQ(r.code, kExitNoDataset);
  EXPECT_TRUE(r.Has("ERROR: trying to open dataset " + dir_ / "nothing-here")) << r.output;
}

TEST_F(ProgramTest, AProgramWithoutADatasetStillGetsItsLogs) {
  ProgramDef def = TestProgram();
  def.options |= kNoDataset;
  auto r = Run({"/log=" + dir_ / "ok.log", "9"}, def);
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_TRUE(r.Has("dataset still open at the exit step: 0")) << r.output;
  EXPECT_EQ(ReadFile(dir_ / "ok.log"),
            "init: success log open\npositional 9\nexit: init run exit \n");
}

TEST_F(ProgramTest, UserIsInternalAfterStartUpAlsoWhenTheDatasetOpensWithoutIt) {
  // JONES is the dataset's user; LOST is not, so opening as LOST fails
  // unless the program opens without the user.
  ProgramDef def = TestProgram();
  // The bytes of the user code as the program sees them.
  def.init = [] {
    PrintMsg("user [");
    for (const char* c = g_program.user; *c; ++c) PrintMsg("%02X", static_cast<unsigned char>(*c));
    PrintMsg("]\n");
  };
  auto as = Run({DataSwitchArg(), StrdirArg(), "/user=lost", "1"}, def);
  EXPECT_EQ(as.code, 0) << as.output;
  EXPECT_TRUE(as.Has("user [4C4F5354]")) << as.output;  // LOST
  auto unknown = Run({DataSwitchArg(), StrdirArg(), "/user=nobody", "1"}, def);
  EXPECT_EQ(unknown.code, kExitNoDataset) << unknown.output;
  def.options |= kOpenWithoutUser;
  auto without = Run({DataSwitchArg(), StrdirArg(), "/user=m\xC3\xBCller", "1"}, def);
  EXPECT_EQ(without.code, 0) << without.output;
  EXPECT_TRUE(without.Has("user [4DDC4C4C4552]")) << without.output;  // MÜLLER in Windows-1252
}

TEST_F(ProgramTest, DebugTurnsOnStatWhenAsked) {
  ProgramDef def = TestProgram();
  def.init = [] { PrintMsg("stat %d\n", g_program.stat); };
  auto asked = Run({DataSwitchArg(), StrdirArg(), "/debug", "1"}, def);
  EXPECT_TRUE(asked.Has("stat 1")) << asked.output;
  def.options &= ~kDebugSetsStat;
  auto not_asked = Run({DataSwitchArg(), StrdirArg(), "/debug", "1"}, def);
  EXPECT_TRUE(not_asked.Has("stat 0")) << not_asked.output;
}

TEST(ProgramSwitches, SharedSwitchLinesMakeASoundTable) {
  EXPECT_EQ(CheckSwitchTable(g_testSwitches, nullptr), 0);
  EXPECT_EQ(UserSwitch(SW_REQUIRED).rules, SW_VALUE | SW_UPPER | SW_REQUIRED);
}

}  // namespace
