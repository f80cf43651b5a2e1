// Banner, centred lines, log lines, file reports and path routines.
#include "lib/report/report.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "lib/testing/death_tests.h"
#include "lib/testing/scratch.h"
#include "lib/console/screen.h"

namespace {

// Set during static initialisation, so the variable is in the environment before the first test
// body runs; the 1 overwrites a value inherited from the shell.
const bool kPlain = [] { return setenv("QL_CONSOLE", "plain", 1) == 0; }();

using qltest::ScratchDir;

// Binary mode keeps every byte as written. A file that cannot be opened reads as "", the same as
// an empty one, so a test expecting "" does not prove that the file exists.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// What a routine writes to a file stream, byte for byte.
template <typename Fn>
std::string WrittenBy(Fn fn) {
  ScratchDir dir;
  std::string path = dir / "out.txt";
  Stream* s = OpenFileMsg(path.c_str(), "w", "", kOpenQuiet, nullptr);
  EXPECT_NE(s, nullptr);
  fn(s);
  // The stream is closed before the file is read back, since text may still sit in a buffer until
  // then.
  EXPECT_EQ(CloseFile(s), 0);
  return Slurp(path);
}

std::string Row(int r) { return CurrentScreen().RowTextTrimmed(r); }

// The build is padded to two digits after the prefix: version 250 with build 7 gives "2." and
// "07", so "2.07".
TEST(Banner, CentredVersionLines) {
  struct Case {
    int version, build;
    std::string version_text;
    bool unknown;
  } cases[] = {
      {400, 20, "4.0-20", false}, {400, 5, "4.0-05", false}, {250, 7, "2.07", false},
      {1, 3, "1.03", false},      {310, 1, "3.1-01", false}, {500, 20, "\?\?\?\?-20", true},
  };
  for (const Case& c : cases) {
    // Each case starts from a cleared screen because the checks below use absolute row numbers.
    ClearScreen();
    Banner("QLChgPro", c.version, c.build);
    // An unknown version first prints a newline and its own line, which take rows 0 and 1, so the
    // banner proper starts at row 2.
    int first = c.unknown ? 2 : 0;
    if (c.unknown) {
      EXPECT_EQ(Row(0), "");
      EXPECT_EQ(Row(1), "Version is 500");
    }
    EXPECT_EQ(Row(first), "");
    std::string line = "Quillon QLChgPro  Version " + c.version_text;
    // For "4.0-20" the line has 32 characters, so pad is (79 - 32) / 2 = 23.
    int pad = (79 - static_cast<int>(line.size())) / 2;
    EXPECT_EQ(Row(first + 1), std::string(pad, ' ') + line) << c.version;
    EXPECT_NE(Row(first + 2).find("Quillon"), std::string::npos);
    // A blank row, the version line and the utilities line have each been ended, which leaves the
    // cursor on the fourth row.
    EXPECT_EQ(CurrentScreen().row(), first + 3);
  }
}

TEST(CenterPrintf, PadsToTheMiddleOf79Columns) {
  // 79 characters leave no padding, yet one blank still comes first, so the written line is 80
  // wide.
  EXPECT_EQ(WrittenBy([](Stream* s) { CenterPrintf(s, "%s", std::string(79, 'x').c_str()); }),
            " " + std::string(79, 'x'));
  EXPECT_EQ(WrittenBy([](Stream* s) { CenterPrintf(s, "%s", "123456789"); }),
            std::string(35, ' ') + "123456789");
  EXPECT_EQ(WrittenBy([](Stream* s) { CenterPrintf(s, "%s", std::string(90, 'y').c_str()); }),
            " " + std::string(79, 'y'));
  // Characters, not bytes: 9 two-byte characters are centred like 9 ASCII.
  std::string e9;
  // The text is 18 bytes long; centring by bytes would give (79 - 18) / 2 = 30 blanks instead of
  // 35.
  for (int i = 0; i < 9; ++i) e9 += "\xc3\xa9";
  EXPECT_EQ(WrittenBy([&](Stream* s) { CenterPrintf(s, "%s", e9.c_str()); }), std::string(35, ' ') + e9);
}

TEST(LogMsg, FileGetsLineNullGetsNothingScreenEndsStatusLine) {
  EXPECT_EQ(WrittenBy([](Stream* s) {
              LogMsg(s, "Doc: %ld  Field: %s", 12L, "type");
              LogMsg(s, "%s", "second");
            }),
            "Doc: 12  Field: type\nsecond\n");
  LogMsg(nullptr, "%s", "nowhere");
  // Moves off whatever row an earlier test left the cursor on, so that the status text starts on a
  // row of its own.
  PrintMsg("\n");
  StatusMsg(0, "%s", "status text here");
  LogMsg(StdOut, "%s", "message");
  EXPECT_EQ(Row(CurrentScreen().row() - 1), "message");  // over the status, and ended
  EXPECT_EQ(CurrentScreen().col(), 0);
}

TEST(OpenFileMsg, ReportsOnTheGivenStreamAndGoesOn) {
  ScratchDir dir;
  // The directory "nothere" is never created, so each open fails whatever the mode.
  std::string missing = dir / "nothere/x.rsp";
  EXPECT_EQ(WrittenBy([&](Stream* s) {
              EXPECT_EQ(OpenFileMsg(missing.c_str(), "r", "response", kOpenReport, s), nullptr);
              // An empty title drops the whole "the ... " part, which gives "Cannot open file: ".
              EXPECT_EQ(OpenFileMsg(missing.c_str(), "r", "", kOpenReport, s), nullptr);
              EXPECT_EQ(OpenFileMsg(missing.c_str(), "r", "Success Log", kOpenQuiet, s), nullptr);
              // 1 is none of the named `how` values and must act like kOpenQuiet: no text, even
              // though a report stream is given.
              EXPECT_EQ(OpenFileMsg(missing.c_str(), "r", "Success Log", 1, s), nullptr);
            }),
            "Cannot open the response file: " + missing + "\nCannot open file: " + missing + "\n");
}

TEST(OpenFileMsgDeath, FatalOpenEndsWithCode2) {
  // EXPECT_EXIT runs the statement in a child process, so ending the run does not end the tests.
  // The empty pattern matches any error output; only the exit code is checked here.
  EXPECT_EXIT(OpenFileMsg("/nonexistent-dir/x.log", "w", "Success Log", kOpenFatal, nullptr),
              ::testing::ExitedWithCode(kExitNoFile), "");
}

TEST(FatalMsgDeath, CodeZeroBecomesNine) {
  EXPECT_EXIT(FatalMsg(0, StdErr, "%s", "broken\n"), ::testing::ExitedWithCode(kExitFatal), "");
  EXPECT_EXIT(FatalMsg(4, StdErr, "%s", "Out of memory.\n"), ::testing::ExitedWithCode(4), "");
}

// The log's text is shown by the child's last exit handler after the log
// was closed (the child of a death test has a scratch directory of its own).
void ShowLog(void* path) {
  std::fprintf(stderr, "log[%s]", Slurp(*static_cast<std::string*>(path)).c_str());
}

TEST(FatalMsgDeath, OnALogWritesLogAndScreen) {
  ScratchDir dir;
  std::string path = dir / "err.log";
  // ShowLog is registered before the handler that closes the log, and the expected text relies on
  // handlers running last registered first: read earlier, the log could still lack its text. The
  // closing $ in the pattern also demands that nothing is printed after the log.
  EXPECT_EXIT(
      {
        // The transcript (plain presenter) goes where the death test sees it.
        qltest::ScreenOnStderr();
        AddExitHandler(ShowLog, &path);
        Stream* log = OpenFileMsg(path.c_str(), "w", "Error Log", kOpenFatal, nullptr);
        AddExitHandler([](void* s) { CloseFile(static_cast<Stream*>(s)); }, log);
        FatalMsg(7, log, "Doc: %d failed.\n", 5);
      },
      ::testing::ExitedWithCode(7),
      "Doc: 5 failed.\n     Program Terminated.\n"
      "log\\[Doc: 5 failed.\n     Program Terminated.\n\\]$");
}

TEST(DumpChars, ControlAndHighBytesAsCodes) {
  EXPECT_EQ(WrittenBy([](Stream* s) { DumpChars("A\tB", 3, s, '\n'); }), "A<9>B\n");
  // 127 is the first code above the printable range, and the two bytes of one UTF-8 character are
  // dumped separately. A final character of 0 adds nothing.
  EXPECT_EQ(WrittenBy([](Stream* s) { DumpChars("x\x7f\xc3\xa9", 4, s, 0); }), "x<127><195><169>");
  // A count of 0 writes none of the text, but the final character still follows.
  EXPECT_EQ(WrittenBy([](Stream* s) { DumpChars("ab", 0, s, '!'); }), "!");
}

TEST(StrCatList, JoinsAndCutsToTheBuffer) {
  char out[10];
  // The empty string in the middle adds nothing and does not end the list; only the nullptr does.
  EXPECT_STREQ(StrCatList(out, sizeof out, "ab", "cd", "", "e", nullptr), "abcde");
  // Ten bytes hold nine characters and the NUL, so the second text loses its "0" and the third is
  // dropped.
  EXPECT_STREQ(StrCatList(out, sizeof out, "12345", "67890", "x", nullptr), "123456789");
  EXPECT_STREQ(StrCatList(out, sizeof out, nullptr), "");
}

TEST(Paths, AddBackslashPathDirPathName) {
  char p[8] = "a/b";
  EXPECT_EQ(AddBackslash(p, sizeof p), 3u);
  EXPECT_STREQ(p, "a/b/");
  // The result is the length before any append, so the second call returns 4 and adds no second
  // separator.
  EXPECT_EQ(AddBackslash(p, sizeof p), 4u);
  EXPECT_STREQ(p, "a/b/");
  char empty[4] = "";
  EXPECT_EQ(AddBackslash(empty, sizeof empty), 0u);
  EXPECT_STREQ(empty, "");  // the current directory stays the current directory
  // Three characters and the NUL already fill the array.
  char full[4] = "abc";
  AddBackslash(full, sizeof full);
  EXPECT_STREQ(full, "abc");  // no room: unchanged
  struct Case {
    const char *path, *dir, *name;
  } cases[] = {{"/srv/ql/doc.txt", "/srv/ql/", "doc.txt"},
               {"doc.txt", "", "doc.txt"},
               {"/srv/ql/", "/srv/ql/", ""},
               {"a\\b.txt", "", "a\\b.txt"}};  // a backslash is an ordinary character
  // Both routines split after the last "/", so the directory and the name joined give the path
  // back.
  for (const Case& c : cases) {
    char dir[kPathSize], name[kPathSize];
    PathDir(dir, sizeof dir, c.path);
    PathName(name, sizeof name, c.path);
    EXPECT_STREQ(dir, c.dir) << c.path;
    EXPECT_STREQ(name, c.name) << c.path;
  }
}

TEST(Files, ExistsAndRemove) {
  ScratchDir dir;
  std::string f = dir / "f.txt";
  EXPECT_FALSE(FileExists(f.c_str()));
  EXPECT_EQ(RemoveFile(f.c_str()), kFailed);
  // The temporary stream is destroyed at the end of the statement, which closes the file before
  // the next check.
  std::ofstream(f) << "x";
  EXPECT_TRUE(FileExists(f.c_str()));
  EXPECT_EQ(RemoveFile(f.c_str()), kDone);
  EXPECT_FALSE(FileExists(f.c_str()));
}

TEST(Streams, HeldTextReachesTheFileOnlyWhenReleased) {
  ScratchDir dir;
  std::string path = dir / "held.log";
  Stream* s = OpenFileMsg(path.c_str(), "w", "Success Log", kOpenQuiet, nullptr);
  ASSERT_NE(s, nullptr);
  StreamHold(s, true);
  LogMsg(s, "%s", "one");
  // Flushing the underlying FILE and still finding the file empty shows that held text is kept
  // apart from the stdio buffer, not merely unflushed.
  std::fflush(StreamFile(s));
  EXPECT_EQ(Slurp(path), "");
  EXPECT_EQ(StreamRelease(s), 0);
  EXPECT_EQ(Slurp(path), "one\n");
  // StreamRelease wrote the text out but did not end the hold, so this line is held again and can
  // still be discarded.
  LogMsg(s, "%s", "rolled back");
  StreamDiscard(s);
  LogMsg(s, "%s", "two");
  EXPECT_EQ(Slurp(path), "one\n");
  EXPECT_EQ(CloseFile(s), 0);  // closing releases what is still held
  EXPECT_EQ(Slurp(path), "one\ntwo\n");
  EXPECT_EQ(CloseFile(nullptr), 0);
}

// The gate decides per write: held text waits while it says so; once it
// lets text through, what was held goes first and the order is kept.
TEST(Streams, AGateLetsHeldTextAndNewTextThroughInOrder) {
  ScratchDir dir;
  std::string path = dir / "gated.log";
  Stream* s = OpenFileMsg(path.c_str(), "w", "Success Log", kOpenQuiet, nullptr);
  ASSERT_NE(s, nullptr);
  struct Gate {
    bool hold = true;
    int asked = 0;
  } gate;
  // The callback is a lambda without captures, so its state comes in through the context pointer;
  // `gate` must outlive every write that may ask it. Returning true holds the text, false lets it
  // through.
  StreamHold(s, [](Stream*, void* ctx) {
    auto* g = static_cast<Gate*>(ctx);
    ++g->asked;
    return g->hold;
  }, &gate);
  EXPECT_TRUE(StreamIsHeld(s));
  LogMsg(s, "%s", "one");
  // Checks that the gate was asked at all, not how many times one message asks it.
  EXPECT_GT(gate.asked, 0);
  // "one" and its newline make 4 bytes.
  EXPECT_EQ(StreamHeldBytes(s), 4u);
  std::fflush(StreamFile(s));
  EXPECT_EQ(Slurp(path), "");
  gate.hold = false;
  // This write makes the gate answer false, so the held "one" goes out ahead of "two" and nothing
  // stays held.
  LogMsg(s, "%s", "two");
  EXPECT_EQ(StreamHeldBytes(s), 0u);
  EXPECT_EQ(StreamRelease(s), 0);  // flushes what went through
  EXPECT_EQ(Slurp(path), "one\ntwo\n");
  // The gate is still installed after the release, so closing it again holds "three", which the
  // discard then drops.
  gate.hold = true;
  LogMsg(s, "%s", "three");
  StreamDiscard(s);
  EXPECT_EQ(StreamHeldBytes(s), 0u);
  StreamHold(s, false);  // no gate, not held: straight to the file
  // Taken after the gate is removed; an unchanged count after the next write proves that the gate
  // was no longer asked.
  int asked = gate.asked;
  LogMsg(s, "%s", "four");
  EXPECT_EQ(gate.asked, asked);
  EXPECT_EQ(CloseFile(s), 0);
  EXPECT_EQ(Slurp(path), "one\ntwo\nfour\n");
}

// A gate may release the stream itself (a commit whose hook writes the held
// logs out) and then let the new text follow.
TEST(Streams, AGateMayReleaseTheStreamItself) {
  ScratchDir dir;
  std::string path = dir / "released.log";
  Stream* s = OpenFileMsg(path.c_str(), "w", "Success Log", kOpenQuiet, nullptr);
  ASSERT_NE(s, nullptr);
  // The first write finds 0 bytes held, below 8, and is held. The second finds 9, so the gate
  // releases them and returns false, which sends "ij" on behind them.
  StreamHold(s, [](Stream* st, void*) {
    if (StreamHeldBytes(st) < 8) return true;
    EXPECT_EQ(StreamRelease(st), 0);
    return false;
  }, nullptr);
  LogMsg(s, "%s", "abcdefgh");  // 9 bytes held
  EXPECT_EQ(StreamHeldBytes(s), 9u);
  LogMsg(s, "%s", "ij");  // released by the gate, then written
  EXPECT_EQ(StreamHeldBytes(s), 0u);
  EXPECT_EQ(StreamRelease(s), 0);
  EXPECT_EQ(Slurp(path), "abcdefgh\nij\n");
  // A stream that was never held and a null stream both count as holding 0 bytes.
  EXPECT_EQ(StreamHeldBytes(StdErr), 0u);
  EXPECT_EQ(StreamHeldBytes(nullptr), 0u);
  EXPECT_EQ(CloseFile(s), 0);
}

}  // namespace
