/*
 * Checks the launcher's helpers and the file copy without opening a dataset or starting a program.
 * Titles, batch names and argument vectors are compared with values written out by hand, and
 * FileCopy works on real files in a scratch directory. The word cases pin what RunProgram relies
 * on: which words are passed, in what order, and the measured length it holds against the limit.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crepro/cre_documents.h"
#include "crepro/cre_launch.h"
#include "crepro/cre_program.h"
#include "crepro/file_copy.h"
#include "lib/testing/scratch.h"

namespace {

TEST(CreSwitches, TableIsSound) { EXPECT_EQ(CheckSwitchTable(g_creSwitches, nullptr), 0); }

TEST(CreArguments, BatchNamesInAnyCase) {
  // ".BAT" is looked for anywhere in the name, not just at its end, so "/opt/x.bat.sh" and
  // "a.BATCH" count; "BAT" and "runbat" lack the dot.
  for (const char* yes : {"RUN.BAT", "run.bat", "Merge.Bat", "/opt/x.bat.sh", "a.BATCH"})
    EXPECT_TRUE(IsBatchName(yes)) << yes;
  for (const char* no : {"run.sh", "BAT", "runbat", "run.ba"}) EXPECT_FALSE(IsBatchName(no)) << no;
}

// MakeTitle takes the current version from the profile bytes, so it is stored there and no record
// has to be read.
GivenDocument Doc(DocNumber n, uint16_t version, uint16_t current) {
  GivenDocument d;
  d.number = n;
  d.version = version;
  layout::PutU16(d.profile.bytes, layout::profile::kVersionNumber, current);
  return d;
}

TEST(CreTitle, VersionsNamedWhenAboveOne) {
  GivenDocument first = Doc(100, 1, 1), second = Doc(200, 2, 2);
  EXPECT_EQ(MakeTitle("Comparison", first, &second), "Comparison of doc. 100 and doc. 200 ver. 2");
  EXPECT_EQ(MakeTitle("Comparison", first, nullptr), "Comparison of doc. 100");
  // Version 1 of a document that has more is named too.
  GivenDocument older = Doc(7, 1, 3);
  EXPECT_EQ(MakeTitle("", older, nullptr), " of doc. 7 ver. 1");
  // The name is internal already: its bytes are kept as they are.
  EXPECT_EQ(MakeTitle("R\xE9sum\xE9", first, nullptr), "R\xE9sum\xE9 of doc. 100");
}

// firstExtra is the index of "/x" in words; measured leaves out the further arguments.
struct WordsCase {
  const char* program;
  const char* comspec;
  std::vector<std::string> words;
  int firstExtra;
  std::size_t measured;
  bool batch;
};

TEST(CreWords, ProgramPathsAndFurtherArguments) {
  char extra1[] = "/x";
  char extra2[] = "two words";
  char* extra[] = {extra1, extra2, nullptr};
  const std::string a = "/s/a.001", b = "/s/bb.002", n = "/s/new.001";  // 8 + 9 + 10
  // Words put before the program shift firstExtra: none gives 4, /bin/sh 5, comspec with "/c" 6.
  // An empty comspec counts as unset, and a name without ".BAT" ignores it. Each batch row
  // measures 7 + 27 + 8 = 42, whichever processor starts it.
  const WordsCase cases[] = {
      {"merge", nullptr, {"merge", a, b, n, "/x", "two words"}, 4, 27 + 4, false},
      {"Merge.Sh", "/bin/cmd", {"Merge.Sh", a, b, n, "/x", "two words"}, 4, 27 + 4, false},
      {"RUN.BAT", nullptr, {"/bin/sh", "RUN.BAT", a, b, n, "/x", "two words"}, 5, 7 + 27 + 8, true},
      {"run.bat", "", {"/bin/sh", "run.bat", a, b, n, "/x", "two words"}, 5, 7 + 27 + 8, true},
      {"Run.Bat", "/bin/cmd", {"/bin/cmd", "/c", "Run.Bat", a, b, n, "/x", "two words"}, 6,
       7 + 27 + 8, true},
  };
  for (const WordsCase& c : cases) {
    LaunchWords w = BuildWords(c.program, a, b, n, extra, 2, c.comspec);
    EXPECT_EQ(w.words, c.words) << c.program;
    EXPECT_EQ(w.command, c.words[0]) << c.program;
    EXPECT_EQ(w.firstExtra, c.firstExtra) << c.program;
    EXPECT_EQ(w.measured, c.measured) << c.program;
    EXPECT_EQ(w.batch, c.batch) << c.program;
  }
  // Without a second document there is no empty word in its place.
  LaunchWords one = BuildWords("merge", a, "", n, extra, 0, nullptr);
  EXPECT_EQ(one.words, (std::vector<std::string>{"merge", a, n}));
  EXPECT_EQ(one.measured, 18u + 4);
  // Characters are counted, not bytes.
  LaunchWords wide = BuildWords("merge", "/s/\xC3\xA9.001", "", n, extra, 0, nullptr);
  // The e acute takes two bytes, so the first path has 9 bytes but 8 characters: 8 + 10 + 4 = 22.
  EXPECT_EQ(wide.measured, 8u + 10 + 4);
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(CreFileCopy, CopiesAnewAndFollowsNoLink) {
  qltest::ScratchDir dir;
  std::string src = dir.path() + "/src", dst = dir.path() + "/CP1";
  std::string big(100000, 'x');
  // The step is odd and taken more than 256 times, so every byte value occurs, NUL and line ends
  // included; a copy that treated the data as text would show.
  for (std::size_t i = 0; i < big.size(); i += 97) big[i] = static_cast<char>(i);
  std::ofstream(src, std::ios::binary) << big;
  std::ofstream(dst) << "old and longer than nothing";
  EXPECT_EQ(FileCopy(src.c_str(), dst.c_str(), nullptr), kDone);
  EXPECT_EQ(Read(dst), big);
  struct stat st;
  ASSERT_EQ(stat(dst.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A missing source: nothing is made.
  std::string none = dir.path() + "/CP2";
  EXPECT_EQ(FileCopy((dir.path() + "/missing").c_str(), none.c_str(), nullptr), kFailed);
  EXPECT_NE(access(none.c_str(), F_OK), 0);
  // A destination that is a symbolic link is replaced, not written through;
  // a source that is one is not read.
  std::string target = dir.path() + "/target", link = dir.path() + "/link";
  std::ofstream(target) << "keep";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  EXPECT_EQ(FileCopy(src.c_str(), link.c_str(), nullptr), kDone);
  EXPECT_EQ(Read(target), "keep");
  EXPECT_EQ(Read(link), big);
  std::string srcLink = dir.path() + "/srclink";
  ASSERT_EQ(symlink(target.c_str(), srcLink.c_str()), 0);
  // The earlier failed copy left no file at this path, so its absence afterwards shows that this
  // refusal made nothing either.
  EXPECT_EQ(FileCopy(srcLink.c_str(), none.c_str(), nullptr), kFailed);
  EXPECT_NE(access(none.c_str(), F_OK), 0);
}

}  // namespace
