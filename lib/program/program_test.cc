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
// Set by /OWN, which makes the run routines return 42. Each run parses its switches in its own
// child process, so the setting does not carry over to the next run.
unsigned char g_own = 0;

// Puts a blank after each step, so the order of the calls can be read from one string. The string
// stays in the child process, which is why TestExit writes it to the log.
void Trace(const char* step) {
  g_trace += step;
  g_trace += ' ';
}

void TestUsage() { PrintMsg("usage of the test program\n"); }

void TestInit() {
  Trace("init");
  // The logs are open when init runs.
  LogMsg(g_program.success, "init: success log open");
  // Without /err this stream is the screen, so the line needs no test for an open error log.
  LogMsg(g_program.err, "init: error stream ready");
}

// The positional arguments start at list[1]: with 100 and 101 given, count is 3 and the loop runs
// twice.
int TestRun(int count, char** list) {
  Trace("run");
  for (int i = 1; i < count; ++i) LogMsg(g_program.success, "positional %s", list[i]);
  return g_own ? 42 : kExitNormal;
}

void TestExit() {
  // The program's exit step comes first: the logs are still open.
  Trace("exit");
  // Trace has already added this step, so the logged text is "init run exit " with its closing
  // blank.
  LogMsg(g_program.success, "exit: %s", g_trace.c_str());
  // The skeleton closes the dataset after this routine, so the flag still tells whether one was
  // opened: 1 normally, 0 under kNoDataset.
  PrintMsg("dataset still open at the exit step: %d\n", g_program.datasetOpen ? 1 : 0);
}

// The shared entries hold addresses inside g_program, so parsing the arguments fills the state the
// skeleton reads at start-up.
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

// Returned by value, so a test can change options, titles or routines in its own copy. The named
// members must stay in the order ProgramDef declares them, as the language requires.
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
  // Each test gets a new dataset, but the runs within one test share it, so a record stored by one
  // run is there for the next.
  void SetUp() override { qltest::MakeDataset(dir_); }

  // Runs the test program with the arguments in a child process; the lock
  // file of the one-copy rule lives in the scratch directory.
  qltest::ChildResult Run(std::vector<std::string> args, ProgramDef def = TestProgram()) {
    return RunChild([&] {
      setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
      // ProgramMain keeps the address of the definition and the exit step reads through it while
      // the process ends, so it lives in static storage.
      static ProgramDef kept;
      kept = def;
      static std::vector<std::string> words;
      words = args;
      // This becomes argv[0], from which the skeleton takes the program name; the real arguments
      // move up to start at 1.
      words.insert(words.begin(), dir_ / "QLSkeleton");
      static std::vector<char*> argv;
      // The pointers lead into the strings' own buffers, so words must be complete by now: a later
      // insertion could move the strings and leave the pointers dangling.
      for (std::string& w : words) argv.push_back(w.data());
      // The closing null is part of argv but not of argc, which is taken from words.
      argv.push_back(nullptr);
      ProgramMain(kept, static_cast<int>(words.size()), argv.data());
    });
  }

  // The slash binds tighter than the plus, so the path is joined before the switch name goes in
  // front.
  std::string DataSwitchArg() const { return "/data=" + dir_ / "ds"; }
  std::string StrdirArg() const { return "/strdir=" + dir_.path(); }

  ScratchDir dir_;
};

TEST_F(ProgramTest, StartUpRunAndExitStepInOrderWithTheLogsOpenThroughout) {
  auto r = Run({DataSwitchArg(), StrdirArg(), "/user=jones", "/log=" + dir_ / "ok.log",
                "/err=" + dir_ / "err.log", "100", "101"});
  EXPECT_EQ(r.code, 0) << r.output;
  // The default version code 400 is printed as 4.0, and build 7 with two digits.
  EXPECT_TRUE(r.Has("Quillon QLSkeleton  Version 4.0-07")) << r.output;
  EXPECT_TRUE(r.Has("dataset still open at the exit step: 1")) << r.output;
  // Comparing the whole file also catches a lost line, a changed order or extra text.
  EXPECT_EQ(ReadFile(dir_ / "ok.log"),
            "init: success log open\n"
            "positional 100\n"
            "positional 101\n"
            "exit: init run exit \n");
  EXPECT_EQ(ReadFile(dir_ / "err.log"), "init: error stream ready\n");
}

TEST_F(ProgramTest, TheRunsResultIsTheExitCode) {
  // TestRun returns 42 here. Only a normal result can be turned into 20, and that needs count
  // words, which this program lacks.
  auto r = Run({DataSwitchArg(), StrdirArg(), "/own", "1"});
  EXPECT_EQ(r.code, 42) << r.output;
}

TEST_F(ProgramTest, UsageErrorsAndHelpSwitchesShowTheUsageTextAndEndWith1) {
  // These runs name no dataset: the help switches end the run before start-up would connect to
  // one.
  for (const char* help : {"/?", "/h", "/HELP"}) {
    auto r = Run({help, "1"});
    EXPECT_EQ(r.code, kExitUsage) << help;
    EXPECT_TRUE(r.Has("usage of the test program")) << help << r.output;
  }
  // /data is a switch and does not count as positional, so the minimum of 1 is not met.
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
  // The title is placed into the message as it stands, so "error" gives "the error file" where the
  // default would give "the Error Log file".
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
  // StartUp then skips ConnectDataset, so the run needs neither /data nor /strdir, and datasetOpen
  // keeps its initial false.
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
    // Hex shows the stored bytes without any conversion for the screen. The cast matters from 80
    // up: a negative char holding DC would be widened and printed as FFFFFFDC.
    for (const char* c = g_program.user; *c; ++c) PrintMsg("%02X", static_cast<unsigned char>(*c));
    PrintMsg("]\n");
  };
  auto as = Run({DataSwitchArg(), StrdirArg(), "/user=lost", "1"}, def);
  EXPECT_EQ(as.code, 0) << as.output;
  EXPECT_TRUE(as.Has("user [4C4F5354]")) << as.output;  // LOST
  auto unknown = Run({DataSwitchArg(), StrdirArg(), "/user=nobody", "1"}, def);
  EXPECT_EQ(unknown.code, kExitNoDataset) << unknown.output;
  // StartUp now opens the dataset without a user and converts the code itself. The two bytes C3 BC
  // end as the single byte DC, the capital letter.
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
  // Clears this one bit and leaves kClearStatusAtExit set.
  def.options &= ~kDebugSetsStat;
  auto not_asked = Run({DataSwitchArg(), StrdirArg(), "/debug", "1"}, def);
  EXPECT_TRUE(not_asked.Has("stat 0")) << not_asked.output;
}

// ---- A walking program: count line, exit code 20, dry runs ---------------

// Each positional argument is one item walked, named by its outcome; "abort"
// ends the run there as a user abort would, "refused" counts a refused list
// item, "write" tries to store a profile (refused in a dry run).
int WalkRun(int count, char** list) {
  // Marks the walk as begun. Without this call the skeleton shows no count line; with it, even a
  // walk of nothing reports 0 items.
  StartTally();
  for (int i = 1; i < count; ++i) {
    std::string item = list[i];
    // A word that matches none of these tests, such as "none", counts nothing.
    if (item == "done") CountOutcome(Outcome::kDone);
    if (item == "unchanged") CountOutcome(Outcome::kUnchanged);
    if (item == "passed") CountOutcome(Outcome::kPassedOver);
    if (item == "failed") CountOutcome(Outcome::kFailed);
    if (item == "refused") CountRefusedItem();
    // Does not return: the items after it stay uncounted, and the exit step reports what was
    // counted so far.
    if (item == "abort") ExitProgram(kExitAbort);
    if (item == "write") {
      unsigned char profile[layout::profile::kSize] = {};
      layout::PutU32(profile, layout::profile::kDocNumber, 555);
      // A dry run makes the insert return non-zero, so the item counts as failed; in a real run it
      // counts as done.
      bool stored = EngInsert(kTabProfile, profile) == 0;
      PrintMsg("dry %d, written %d\n", DryRun() ? 1 : 0, stored ? 1 : 0);
      CountOutcome(stored ? Outcome::kDone : Outcome::kFailed);
    }
  }
  return g_own ? 42 : kExitNormal;
}

// ProgramDef holds just the address, so the words must outlive the run. dryDone replaces done
// under /dry.
const CountWords kWalkWords = {.one = "item", .many = "items", .done = "done",
                               .unchanged = "unchanged", .passedOver = "passed over",
                               .dryDone = "would be done"};

SwitchDef g_walkSwitches[] = {
    {"OWN", nullptr, 0, &g_own, nullptr, SW_NOVALUE},
    DataSwitch(), StrdirSwitch(), LogSwitch(), ErrSwitch(), DrySwitch(), kEndOfSwitches,
};

// Setting count is what turns on the count line and exit code 20. minPositional keeps its default
// of 1, so even an empty walk must be given a word.
ProgramDef WalkProgram() {
  return {
      .name = "QLSkeleton",
      .build = 7,
      .switches = g_walkSwitches,
      .usage = TestUsage,
      .run = WalkRun,
      .exit = [] { PrintMsg("exit step\n"); },
      .count = &kWalkWords,
  };
}

TEST_F(ProgramTest, AWalkEndsWithItsCountLineAndExitCode20WhenAnythingFailed) {
  // Unchanged and passed-over counts are shown when they are not zero; done and failed are shown
  // even at zero. A refused list item is not one of the items walked, yet it makes the code 20.
  struct Case {
    std::vector<std::string> items;
    int code;
    const char* line;
  } cases[] = {
      {{"done", "done"}, 0, "2 items: 2 done, 0 failed."},
      {{"done", "unchanged", "passed"}, 0,
       "3 items: 1 done, 1 unchanged, 1 passed over, 0 failed."},
      {{"done", "failed"}, kExitSomeFailed, "2 items: 1 done, 1 failed."},
      {{"refused", "done"}, kExitSomeFailed,
       "1 item: 1 done, 0 failed. 1 list item refused."},
      {{"none"}, 0, "0 items: 0 done, 0 failed."},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {DataSwitchArg(), StrdirArg()};
    args.insert(args.end(), c.items.begin(), c.items.end());
    auto r = Run(args, WalkProgram());
    EXPECT_EQ(r.code, c.code) << c.line << r.output;
    // The count line is the last word of the run, before the exit step.
    EXPECT_TRUE(r.Has(std::string(c.line) + "exit step")) << r.output;
  }
}

TEST_F(ProgramTest, AProgramsOwnCodeStaysAndAnEarlyEndStillCounts) {
  // The failed item would turn a normal result into 20, but 42 is not a normal result and stays.
  auto own = Run({DataSwitchArg(), StrdirArg(), "/own", "failed"}, WalkProgram());
  EXPECT_EQ(own.code, 42) << own.output;
  // The abort leaves WalkRun at the second item, so Run does not reach its own count line and the
  // exit step shows it: one item, not two.
  auto abort = Run({DataSwitchArg(), StrdirArg(), "done", "abort", "done"}, WalkProgram());
  EXPECT_EQ(abort.code, kExitAbort) << abort.output;
  EXPECT_TRUE(abort.Has("1 item: 1 done, 0 failed.exit step"))
      << abort.output;
  // A program that ends before its walk begins shows no count line.
  ProgramDef def = WalkProgram();
  // This routine does not call StartTally, so ShowCountLine returns at once although the count
  // words are set.
  def.run = [](int, char**) { return kExitNormal; };
  auto none = Run({DataSwitchArg(), StrdirArg(), "done"}, def);
  EXPECT_EQ(none.code, 0);
  EXPECT_FALSE(none.Has(" items:")) << none.output;
  EXPECT_FALSE(none.Has(" item:")) << none.output;
}

TEST_F(ProgramTest, ADryRunSaysSoFirstOpensTheDatasetReadOnlyAndCountsInItsWords) {
  auto r = Run({DataSwitchArg(), StrdirArg(), "/dry", "/log=" + dir_ / "ok.log",
                "/err=" + dir_ / "err.log", "write"},
               WalkProgram());
  EXPECT_EQ(r.code, kExitSomeFailed) << r.output;
  EXPECT_TRUE(r.Has("Version 4.0-07")) << r.output;
  EXPECT_TRUE(r.Has("Dry run: nothing is changed.dry 1, written 0")) << r.output;
  EXPECT_TRUE(r.Has("1 item: 0 would be done, 1 failed."))
      << r.output;
  // WalkRun writes nothing to the logs, so the dry-run line is their whole content.
  EXPECT_EQ(ReadFile(dir_ / "ok.log"), "Dry run: nothing is changed.\n");
  EXPECT_EQ(ReadFile(dir_ / "err.log"), "Dry run: nothing is changed.\n");
  ASSERT_EQ(qltest::OpenMadeDataset(dir_), 0);
  // The two profiles were there before the run; a stored document 555 would make three.
  EXPECT_EQ(EngCountRecords(kTabProfile), 2) << "nothing was stored";
  // Closed before the next child process opens the same dataset.
  EngCloseDataset();
  // The same item without /dry is stored, which shows that the dry run alone kept it out above.
  auto real = Run({DataSwitchArg(), StrdirArg(), "write"}, WalkProgram());
  EXPECT_EQ(real.code, 0) << real.output;
  EXPECT_TRUE(real.Has("dry 0, written 1")) << real.output;
}

TEST(ProgramSwitches, SharedSwitchLinesMakeASoundTable) {
  EXPECT_EQ(CheckSwitchTable(g_testSwitches, nullptr), 0);
  EXPECT_EQ(CheckSwitchTable(g_walkSwitches, nullptr), 0);
  // The extra bits are added to the switch's own rules and do not replace them.
  EXPECT_EQ(UserSwitch(SW_REQUIRED).rules, SW_VALUE | SW_UPPER | SW_REQUIRED);
}

}  // namespace
