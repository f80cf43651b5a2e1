// The console routines over the plain presenter: status line, usage lines,
// keys and lines from an input descriptor, exit handlers and exit codes.
#include "lib/console/console.h"

#include <fcntl.h>
#include <pthread.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "lib/console/console_state.h"
#include "lib/testing/death_tests.h"
#include "lib/console/screen.h"

namespace {

// The plain presenter whatever the test runner's terminal is.
const bool kPlain = [] { return setenv("QL_CONSOLE", "plain", 1) == 0; }();

// Feeds `text` as the console's standard input.
void Input(const std::string& text) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fds[1]);
  ConsoleSetInput(fds[0]);
}

std::string CursorRow() { return CurrentScreen().RowTextTrimmed(CurrentScreen().row()); }

TEST(Console, PlainPresenterChosen) {
  ASSERT_TRUE(kPlain);
  EXPECT_FALSE(ConsoleIsTerminal());
}

TEST(Console, StatusLineReplacesInPlaceAndAppends) {
  PrintMsg("\n");
  StatusMsg(0, "%s", "abcdefghijkl");
  StatusMsg(0, "%s", "abcdefghij");
  EXPECT_EQ(CurrentScreen().RowText(CurrentScreen().row()).substr(0, 13), "abcdefghij   ");
  EXPECT_EQ(CurrentScreen().col(), 12);  // after the two erasing blanks
  StatusMsg(kStatusAppend, "done");
  EXPECT_EQ(CursorRow(), "abcdefghij done");
  EXPECT_EQ(CurrentScreen().col(), 15);
  StatusMsg(kStatusAppend | kStatusEndLine, "%s", "Yes");
  EXPECT_EQ(CurrentScreen().col(), 0);
  EXPECT_EQ(CurrentScreen().RowTextTrimmed(CurrentScreen().row() - 1), "abcdefghij done Yes");
}

TEST(Console, StatusLineIsCutTo79Columns) {
  PrintMsg("\n");
  StatusMsg(0, "%s", std::string(100, 's').c_str());
  EXPECT_EQ(CursorRow(), std::string(79, 's'));
  EXPECT_EQ(CurrentScreen().col(), 79);
  StatusMsg(kStatusAppend, "more");  // nothing left of the 79 columns
  EXPECT_EQ(CursorRow(), std::string(79, 's'));
  StatusMsg(kStatusEndLine, "%s", std::string(90, 'e').c_str());  // an ended line is not cut
  EXPECT_EQ(CurrentScreen().RowTextTrimmed(CurrentScreen().row() - 1), std::string(10, 'e'));
}

TEST(Console, UsageLineFollowsVersionAndMask) {
  struct Case {
    int version, mask;
    bool printed;
  } cases[] = {
      {100, 0, true},   {250, 1, true},   {250, 30, false}, {300, 2, true},  {300, 1, false},
      {310, 4, true},   {320, 8, true},   {320, 4, false},  {400, 31, true}, {400, 30, true},
      {400, 1, false},  {500, 31, false},
  };
  for (const Case& c : cases) {
    PrintMsg("\n");
    int n = UsageLine(c.version, c.mask, "%s", "usage text");
    EXPECT_EQ(n, c.printed ? 10 : 0) << c.version << " " << c.mask;
    EXPECT_EQ(CursorRow(), c.printed ? "usage text" : "") << c.version << " " << c.mask;
  }
}

TEST(Console, KeysComeOneLineEach) {
  Input("a\nb\n\nxyz\n");
  EXPECT_EQ(GetKey(kKeyNoEcho), 'A');
  EXPECT_EQ(GetKey(kKeyNoEcho | kKeyKeepCase), 'b');
  EXPECT_EQ(GetKey(kKeyNoEcho), 13);  // an empty line is Enter
  PrintMsg("\n");
  EXPECT_EQ(GetKey(0), 'X');          // echoed
  EXPECT_EQ(CursorRow(), "X");
}

TEST(Console, KeyZeroIsFollowedByASecondKey) {
  Input(std::string("\0\nb\n", 4));
  EXPECT_EQ(GetKey(kKeyNoEcho), 0x100 + 'b');
}

TEST(Console, AskYesNoTakesOnlyYOrN) {
  Input("maybe\ny\nq\nn\n");
  EXPECT_EQ(AskYesNo("Go on?"), 1);
  EXPECT_EQ(AskYesNo("Really?"), 0);
  EXPECT_EQ(CursorRow(), "");  // the question line is blanked afterwards
}

TEST(Console, PollKeySeesNoKeysAndCheckAbortGoesOn) {
  Input("y\n");
  EXPECT_EQ(PollKey(), 0);
  CheckAbort();
  EXPECT_EQ(WaitKey(), 'y');  // the piped answer stayed for a question
}

TEST(Console, PressAKeyReturnsAtOnceWithoutOptionTwo) {
  Input("k\n");
  EXPECT_EQ(PressAKey(0), 0);
  EXPECT_EQ(PressAKey(kPressAlways), 'K');
}

TEST(Console, ReadLineCutsToCapacityAndEchoes) {
  Input("hello world\r\nsecond\n\xc3\xa9t\xc3\xa9\nlast");
  PrintMsg("\n");
  char buf[6];
  EXPECT_STREQ(ReadLine(buf, sizeof buf), "hello");
  EXPECT_EQ(CurrentScreen().RowTextTrimmed(CurrentScreen().row() - 1), "hello");
  char big[40];
  EXPECT_STREQ(ReadLine(big, sizeof big), "second");
  char small[5];
  EXPECT_STREQ(ReadLine(small, sizeof small), "\xc3\xa9t");  // never half a character
  EXPECT_STREQ(ReadLine(big, sizeof big), "last");          // a last line without its end
}

TEST(ConsoleDeath, EndOfInputAtWaitKeyEndsWithCode3) {
  EXPECT_EXIT(
      {
        Input("");
        WaitKey();
      },
      ::testing::ExitedWithCode(kExitAbort), "");
}

TEST(ConsoleDeath, EndOfInputAtReadLineEndsWithCode3) {
  EXPECT_EXIT(
      {
        Input("");
        char buf[10];
        ReadLine(buf, sizeof buf);
      },
      ::testing::ExitedWithCode(kExitAbort), "");
}

TEST(ConsoleDeath, EscAtPressAKeyWithOptionOneEndsWithCode3) {
  EXPECT_EXIT(
      {
        Input("\x1b\n");
        PressAKey(kPressEscExits | kPressAlways);
      },
      ::testing::ExitedWithCode(kExitAbort), "");
}

void Mark(void* ctx) { std::fprintf(stderr, "handler %s\n", static_cast<const char*>(ctx)); }
void ExitSeven(void*) {
  std::fprintf(stderr, "handler exits\n");
  ExitProgram(7);
}

TEST(ConsoleDeath, ExitRunsEveryHandlerOnceNewestFirst) {
  EXPECT_EXIT(
      {
        AddExitHandler(Mark, const_cast<char*>("first"));
        AddExitHandler(Mark, const_cast<char*>("second"));
        ExitProgram(2);
      },
      ::testing::ExitedWithCode(2), "handler second\nhandler first\n$");
}

TEST(ConsoleDeath, HandlerThatExitsAgainDoesNotRepeatAndItsCodeWins) {
  EXPECT_EXIT(
      {
        AddExitHandler(Mark, const_cast<char*>("old"));
        AddExitHandler(ExitSeven, nullptr);
        ExitProgram(0);
      },
      ::testing::ExitedWithCode(7), "^handler exits\nhandler old\n$");
}

void CountWait(void* ctx) { ++*static_cast<int*>(ctx); }

TEST(Console, WaitHookRunsBeforeEveryBlockingWaitButNotAtPoll) {
  int waits = 0;
  SetWaitHook(CountWait, &waits);
  Input("a\nline\ny\nk\n");
  PollKey();
  EXPECT_EQ(waits, 0);
  WaitKey();
  EXPECT_EQ(waits, 1);
  char buf[10];
  ReadLine(buf, sizeof buf);
  EXPECT_EQ(waits, 2);
  AskYesNo("ok?");
  EXPECT_EQ(waits, 3);
  PressAKey(kPressAlways);
  EXPECT_EQ(waits, 4);
  SetWaitHook(nullptr, nullptr);
}

TEST(ConsoleDeath, SignalIsNoticedAtTheNextPumpPointWithCode3) {
  EXPECT_EXIT(
      {
        InstallCloseSignals();
        AddExitHandler(Mark, const_cast<char*>("ran"));
        std::raise(SIGTERM);
        PrintMsg("output does not pump\n");
        std::fprintf(stderr, "still running\n");
        PollKey();
        std::fprintf(stderr, "not reached\n");
      },
      ::testing::ExitedWithCode(kExitAbort), "^still running\nhandler ran\n$");
}

// The engine runs a timer thread, so a close signal may be taken by a thread
// other than the one waiting for the user; the wait must end all the same
// (with only EINTR to wake it, it slept on until the next key).
TEST(ConsoleDeath, ASignalTakenByAnotherThreadEndsAWaitForAKey) {
  EXPECT_EXIT(
      {
        alarm(20);  // a wait that never ends dies of SIGALRM: a failure, not a hang
        InstallCloseSignals();
        int fds[2];
        if (pipe(fds) != 0) std::abort();
        ConsoleSetInput(fds[0]);  // no key will come: the writer stays open
        std::thread other([] {
          usleep(200 * 1000);
          kill(getpid(), SIGTERM);
        });
        other.detach();
        sigset_t mask;
        sigemptyset(&mask);
        sigaddset(&mask, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &mask, nullptr);  // only the other thread can take it
        WaitKey();
        std::fprintf(stderr, "not reached\n");
      },
      ::testing::ExitedWithCode(kExitAbort), "");
}

}  // namespace
