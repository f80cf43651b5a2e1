// Finding the data path and the strings file: search order over real
// directories, the datapath file's trimming, and the fatal ends.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <filesystem>
#include <cstring>
#include <cstdio>

#include "lib/testing/child.h"
#include "lib/testing/scratch.h"
#include "lib/engine/dataset.h"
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
using qltest::WriteFile;

// Sets PATH and the working directory for one test, restoring both after.
class SearchEnv {
 public:
  // PATH and the working directory belong to the whole process, so a child forked while this
  // object lives searches with the same settings. Declare it after the ScratchDir it points into:
  // locals are destroyed in reverse order, so the process has left that directory before it is
  // removed.
  SearchEnv(const std::string& path, const std::string& cwd) {
    // Copied into a string before setenv below, which may invalidate the pointer getenv returned.
    if (const char* p = std::getenv("PATH")) old_path_ = p;
    char buf[4096];
    old_cwd_ = getcwd(buf, sizeof buf);
    setenv("PATH", path.c_str(), 1);
    // A constructor has no result to return, and going on would run the lookups against the wrong
    // current directory, so the test program stops here.
    if (chdir(cwd.c_str()) != 0) std::abort();
  }
  ~SearchEnv() {
    setenv("PATH", old_path_.c_str(), 1);
    if (chdir(old_cwd_.c_str()) != 0) std::abort();
  }

 private:
  std::string old_path_;
  std::string old_cwd_;
};

// Returns the path FindDataPath reads from a datapath file holding file_text. The program itself
// is never created, since only its directory matters here. Use this for accepted contents only: a
// refusal calls ExitProgram and would end the test program, so those cases run in RunChild.
std::string DataPathFrom(const std::string& file_text) {
  ScratchDir dir;
  WriteFile(dir / "bin/datapath", file_text);
  char data[kDatasetPathSize];
  FindDataPath((dir / "bin/QLChgPro").c_str(), data);
  return data;
}

TEST(FindDataPath, TrimsLineEndsAndControlCharactersButKeepsBlanks) {
  struct Case {
    const char* file;
    const char* path;
  } cases[] = {
      {"/srv/ql/legal\n", "/srv/ql/legal"},
      {"/srv/ql/legal\r\n", "/srv/ql/legal"},
      {"/srv/ql/legal  \n", "/srv/ql/legal  "},
      {"/srv/ql/legal\x1a", "/srv/ql/legal"},
      {"/srv/ql/legal\t\x7f\n", "/srv/ql/legal"},
      // A native character at the end is part of the path...
      {"/srv/ql/caf\xC3\xA9\n", "/srv/ql/caf\xC3\xA9"},
      // ...a byte that ends no character is not.
      {"/srv/ql/x\xC3\n", "/srv/ql/x"},
      // Only the first line is the path.
      {"/srv/ql/one\n/srv/ql/two\n", "/srv/ql/one"},
  };
  // Trimming works backwards from the end of the first line and stops at the first byte worth
  // keeping. For "legal\t\x7f" it drops 127, then 9, and stops at "l". C3 A9 is a complete
  // two-byte character and stays, while a lone C3 needs a byte that is not there and goes.
  for (const Case& c : cases) EXPECT_EQ(DataPathFrom(c.file), c.path) << c.file;
}

TEST(FindDataPath, TakesAPathOf139Bytes) {
  std::string path = "/" + std::string(138, 'a');
  EXPECT_EQ(DataPathFrom(path + "\r\n"), path);
}

// A path cut to 139 bytes, or ended early by a NUL byte, would name another
// directory: refused.
TEST(FindDataPath, LongerPathOrNulByteEndsTheRunWithCode8) {
  // A std::string with an explicit length, because a plain C string would lose everything from the
  // NUL on. The first case, 1 + 139 = 140 bytes, is the shortest path refused. The 5001-byte one
  // is read only up to 4096 bytes, which is still too long.
  struct Case {
    std::string content;
    const char* message;
  } cases[] = {
      {"/" + std::string(139, 'a') + "\n", "The dataset path in the file 'datapath' is longer than 139 characters."},
      {"/" + std::string(5000, 'a'), "The dataset path in the file 'datapath' is longer than 139 characters."},
      {std::string("/srv/ql\0/legal\n", 15), "The file 'datapath' is not a text file (it holds a NUL byte)."},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    WriteFile(dir / "bin/datapath", c.content);
    std::string program = dir / "bin/QLChgPro";
    // FindDataPath ends the process when it refuses a file, so it runs in a child whose exit code
    // and output can be examined.
    auto r = RunChild([&] {
      char data[kDatasetPathSize];
      FindDataPath(program.c_str(), data);
    });
    EXPECT_EQ(r.code, 8);
    EXPECT_TRUE(r.Has(c.message)) << r.output;
    EXPECT_TRUE(r.Has(" in the directory " + dir.path() + "/bin/")) << r.output;
  }
}

TEST(FindDataPath, MissingOrEmptyFileEndsTheRunWithCode8) {
  // nullptr stands for no datapath file at all. "\r\n" is a file whose line is empty once trimmed,
  // and both must end in the same message. The cast gives the two list elements one type, which
  // the loop needs.
  for (const char* content : {static_cast<const char*>(nullptr), "\r\n"}) {
    ScratchDir dir;
    if (content != nullptr) WriteFile(dir / "bin/datapath", content);
    // Needed when no datapath was written. In the other round the directory exists already and the
    // failure of mkdir does not matter.
    mkdir((dir / "bin").c_str(), 0755);
    std::string program = dir / "bin/QLChgPro";
    auto r = RunChild([&] {
      char data[kDatasetPathSize];
      FindDataPath(program.c_str(), data);
    });
    EXPECT_EQ(r.code, 8);
    EXPECT_TRUE(r.Has("/data switch was not specified and could not find the file "
                            "'datapath'"))
        << r.output;
    EXPECT_TRUE(r.Has(" in the directory " + dir.path() + "/bin/"))
        << r.output;
  }
}

TEST(FindDataPath, BareProgramNameIsLookedUpOnThePath) {
  ScratchDir dir;
  WriteFile(dir / "bin/QLChgPro", "#!/bin/sh\n");
  chmod((dir / "bin/QLChgPro").c_str(), 0755);
  WriteFile(dir / "bin/datapath", "/srv/ql/found\n");
  // The first PATH entry does not exist, so the lookup has to go on to the second. The current
  // directory holds neither the program nor a datapath file, so the expected path can come only
  // from bin.
  SearchEnv env("/nonexistent:" + dir.path() + "/bin", dir.path());
  char data[kDatasetPathSize];
  FindDataPath("QLChgPro", data);
  EXPECT_STREQ(data, "/srv/ql/found");
}

TEST(FindStrings, GivenDirectoryGetsTheFileNameAppended) {
  ScratchDir dir;
  WriteFile(dir / "prod/QUILLON.CTX", "1\tx\n");
  // With and without the final slash the result must be the same: a separator is added only where
  // none is present.
  for (std::string given : {dir / "prod", dir / "prod/"}) {
    char path[kDatasetPathSize];
    // FindStrings takes the given path and returns the full one in the same buffer, so each round
    // starts from a fresh writable copy.
    std::snprintf(path, sizeof path, "%s", given.c_str());
    FindStrings("/nowhere/QLChgPro", path);
    EXPECT_EQ(std::string(path), dir / "prod/QUILLON.CTX");
  }
}

// The last component is compared without regard to case. On a match nothing is appended and the
// spelling given is kept, which matters on a case-sensitive file system.
TEST(FindStrings, GivenFileNameInAnyCaseIsTakenAsItIs) {
  ScratchDir dir;
  WriteFile(dir / "prod/quillon.ctx", "1\tx\n");
  char path[kDatasetPathSize];
  std::snprintf(path, sizeof path, "%s", (dir / "prod/quillon.ctx").c_str());
  FindStrings("/nowhere/QLChgPro", path);
  EXPECT_EQ(std::string(path), dir / "prod/quillon.ctx");
}

TEST(FindStrings, GivenPathWithoutTheFileEndsTheRunWithCode5) {
  ScratchDir dir;
  std::string given = dir / "empty";
  auto r = RunChild([&] {
    char path[kDatasetPathSize];
    std::snprintf(path, sizeof path, "%s", given.c_str());
    FindStrings("/nowhere/QLChgPro", path);
  });
  EXPECT_EQ(r.code, 5);
  // The directory was never created, and the message names the path after the file name was
  // appended, not the one given.
  EXPECT_TRUE(r.Has("ERROR: Couldn't find QL strings file (" + given + "/QUILLON.CTX)."))
      << r.output;
  EXPECT_TRUE(r.Has("     Program Terminated.")) << r.output;
}

// The search without /strdir: program directory, current directory, the
// PATH in order, then the installation's share/quillon. Each case places
// the file in some of them.
TEST(FindStrings, SearchOrderProgramDirThenCurrentDirThenPathThenInstallation) {
  // Each row drops the place that won the row before, so every place is shown to beat all those
  // after it.
  struct Case {
    bool in_program_dir, in_cwd, in_path1, in_path2, installed;
    const char* expected;  // directory name, "" = not found
  } cases[] = {
      {true, true, true, true, true, "bin"},
      {false, true, true, true, true, "cwd"},
      {false, false, true, true, true, "p1"},
      {false, false, false, true, true, "p2"},
      {false, false, false, false, true, "share/quillon"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    for (const char* d : {"bin", "cwd", "p1", "p2"}) mkdir((dir / d).c_str(), 0755);
    if (c.in_program_dir) WriteFile(dir / "bin/QUILLON.CTX", "");
    if (c.in_cwd) WriteFile(dir / "cwd/QUILLON.CTX", "");
    if (c.in_path1) WriteFile(dir / "p1/QUILLON.CTX", "");
    if (c.in_path2) WriteFile(dir / "p2/QUILLON.CTX", "");
    if (c.installed) WriteFile(dir / "share/quillon/QUILLON.CTX", "");
    SearchEnv env(dir / "p1" + ":" + dir / "p2", dir / "cwd");
    // Must start empty: any other content is taken as a given path and the search is skipped.
    char path[kDatasetPathSize] = "";
    FindStrings((dir / "bin/QLPrnPro").c_str(), path);
    EXPECT_EQ(std::string(path), dir / (std::string(c.expected) + "/QUILLON.CTX"))
        << "expected in " << c.expected;
  }
}

// A program reached through a symbolic link (~/bin/QLChgPro to the
// installed one) finds the strings file of the installation it belongs to.
TEST(FindStrings, InstalledFileIsFoundThroughASymbolicLinkToTheProgram) {
  // The link's own directory, the current directory and PATH hold no strings file, which leaves
  // the installation. Resolving the link gives usr/bin/, whose parent usr/ leads to
  // usr/share/quillon.
  ScratchDir dir;
  for (const char* d : {"cwd", "home", "home/bin"}) mkdir((dir / d).c_str(), 0755);
  WriteFile(dir / "usr/bin/QLChgPro", "#!/bin/sh\n");
  WriteFile(dir / "usr/share/quillon/QUILLON.CTX", "");
  ASSERT_EQ(symlink((dir / "usr/bin/QLChgPro").c_str(), (dir / "home/bin/QLChgPro").c_str()), 0);
  SearchEnv env(dir / "home/bin", dir / "cwd");
  char real[PATH_MAX];
  // The result is built from a fully resolved path, so the expected one must be too, in case the
  // scratch directory itself lies below a symbolic link.
  ASSERT_NE(realpath(dir.path().c_str(), real), nullptr);
  std::string expected = std::string(real) + "/usr/share/quillon/QUILLON.CTX";
  EXPECT_EQ(InstalledStringsFile((dir / "home/bin/QLChgPro").c_str()), expected);
  char path[kDatasetPathSize] = "";
  FindStrings((dir / "home/bin/QLChgPro").c_str(), path);
  EXPECT_EQ(std::string(path), expected);
  EXPECT_EQ(InstalledStringsFile(""), "");
}

TEST(FindStrings, NotFoundAnywhereEndsTheRunWithTheEmptyPath) {
  ScratchDir dir;
  mkdir((dir / "cwd").c_str(), 0755);
  SearchEnv env(dir / "p1", dir / "cwd");
  std::string program = dir / "bin/QLPrnPro";
  auto r = RunChild([&] {
    char path[kDatasetPathSize] = "";
    FindStrings(program.c_str(), path);
  });
  EXPECT_EQ(r.code, 5);
  // The parentheses are empty because the buffer is cleared before the message is printed.
  EXPECT_TRUE(r.Has("ERROR: Couldn't find QL strings file ()."))
      << r.output;
}

TEST(FindOnPath, FullPathWhenFoundEmptyAnd200WhenNot) {
  ScratchDir dir;
  mkdir((dir / "cwd").c_str(), 0755);
  WriteFile(dir / "p2/tool.txt", "");
  // The "::" makes an empty PATH entry, which is skipped, so the search still reaches p2 after it.
  SearchEnv env(dir / "p1" + "::" + dir / "p2", dir / "cwd");
  char out[kDatasetPathSize];
  EXPECT_EQ(FindOnPath(out, "tool.txt"), 0);
  EXPECT_EQ(std::string(out), dir / "p2/tool.txt");
  // The same name now exists in both places, and the current directory is looked at before PATH.
  WriteFile(dir / "cwd/tool.txt", "");
  EXPECT_EQ(FindOnPath(out, "tool.txt"), 0);
  EXPECT_EQ(std::string(out), dir / "cwd/tool.txt");
  // The buffer still holds the previous hit, so this also checks that a failed search clears it.
  EXPECT_EQ(FindOnPath(out, "absent.txt"), 200);
  EXPECT_STREQ(out, "");
}

}  // namespace
