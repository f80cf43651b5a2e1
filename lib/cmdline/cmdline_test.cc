// The switch parser, response files and the usage errors' messages and
// exit codes.
#include "lib/cmdline/cmdline.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "lib/testing/death_tests.h"
#include "lib/testing/scratch.h"

namespace {

// Set during static initialisation, before a test body can produce output: the console picks its
// presenter once.
const bool kPlain = [] { return setenv("QL_CONSOLE", "plain", 1) == 0; }();

using qltest::ScratchDir;

// A handler receives the value and nothing else, so the calls are collected in a global; a test
// that reads it clears it first.
std::vector<std::string> g_calls;
void Record(const char* value) { g_calls.push_back(value); }

// A table like the utilities', fresh for each parse.
struct Table {
  // The start values make writes visible: 9 is neither flag state, and the "x" in opt shows
  // whether an empty value clears it. big is larger than the parser's own value buffer, small and
  // path are smaller.
  char data[140] = "", log[140] = "", user[140] = "", opt[140] = "x", small[8] = "", big[400] = "", path[8] = "";
  unsigned char stat = 9, quiet = 9, debug = 9;
  // The entries point into this object's own buffers, so a copied Table would still write into the
  // original.
  std::vector<SwitchDef> defs;
  Table() {
    defs = {
        {"Data", data, sizeof data, nullptr, nullptr, SW_VALUE},
        {"log", log, sizeof log, nullptr, nullptr, SW_VALUE},
        {"user", user, sizeof user, nullptr, nullptr, SW_VALUE | SW_UPPER},
        {"stat", nullptr, 0, &stat, nullptr, SW_NOVALUE},
        {"quiet", nullptr, 0, &quiet, nullptr, SW_NOVALUE | SW_INVERT},
        {"debug", nullptr, 0, &debug, nullptr, SW_NOVALUE | SW_HELP},
        {"chg", nullptr, 0, nullptr, Record, SW_VALUE | SW_REPEAT},
        {"opt", opt, sizeof opt, nullptr, nullptr, 0},
        {"small", small, sizeof small, nullptr, nullptr, SW_VALUE},
        {"big", big, sizeof big, nullptr, nullptr, SW_VALUE},
        {"path", path, sizeof path, nullptr, nullptr, SW_VALUE | SW_PATH},
        {nullptr, nullptr, 0, nullptr, nullptr, 0},
    };
  }
  // Ignores ASCII case. An unknown name gives the end entry, whose rules stay 0 because the parser
  // stops before it.
  SwitchDef& at(const char* name) {
    for (SwitchDef& d : defs)
      if (d.name && strcasecmp(d.name, name) == 0) return d;
    return defs.back();
  }
  // Parses `args` (argument 0 added); returns the positional arguments.
  std::vector<std::string> Parse(std::vector<std::string> args) {
    // ParseSwitches starts at index 1, so without this the first real argument would be skipped.
    args.insert(args.begin(), "/usr/bin/QLChgPro");
    std::vector<char*> list;
    for (std::string& a : args) list.push_back(a.data());
    list.push_back(nullptr);
    // The positionals are moved forward within list and n counts them plus argument 0: with "a",
    // "/stat", "b" the four entries shrink to n = 3 and list[3] becomes null. The pointers lead
    // into args, so the results are copied into strings before it goes.
    int n = ParseSwitches(static_cast<int>(args.size()), list.data(), defs.data());
    std::vector<std::string> pos;
    for (int i = 1; i < n; ++i) pos.push_back(list[i]);
    EXPECT_EQ(list[n], nullptr);
    return pos;
  }
};

// Both "=" and "-" start a value, and a name also ends at the next slash, which lets
// "/stat/log=run.log" hold two switches. The first "//" ends the switches and is dropped; a later
// one is an ordinary argument. An empty argument has no leading slash and is therefore positional.
TEST(ParseSwitches, ValuesFlagsAndPositionals) {
  struct Case {
    std::vector<std::string> args;
    std::string data, log;
    int stat;
    std::vector<std::string> positional;
  } cases[] = {
      {{"/Data=c:\\ds"}, "c:\\ds", "", 0, {}},
      {{"/DATA-c:\\ds"}, "c:\\ds", "", 0, {}},
      {{"/stat/log=run.log"}, "", "run.log", 1, {}},
      {{"/data=/srv/ql/legal"}, "/srv/ql/legal", "", 0, {}},  // a value runs to the end
      {{"/log=run.log/stat"}, "", "run.log/stat", 0, {}},
      {{"12-15", "//", "/x", "//"}, "", "", 0, {"12-15", "/x", "//"}},
      {{"a", "/stat", "b"}, "", "", 1, {"a", "b"}},
      {{"", "-x"}, "", "", 0, {"", "-x"}},
  };
  for (Case& c : cases) {
    Table t;
    EXPECT_EQ(t.Parse(c.args), c.positional);
    EXPECT_STREQ(t.data, c.data.c_str());
    EXPECT_STREQ(t.log, c.log.c_str());
    EXPECT_EQ(t.stat, c.stat);
    // ParseSwitches gives the flags their start values before it looks at an argument, so the 9 is
    // gone even when the switch was not given.
    EXPECT_EQ(t.quiet, 1);  // SW_INVERT starts at 1
    EXPECT_EQ(t.debug, 0);
  }
}

TEST(ParseSwitches, RuleBitsAndBuffers) {
  Table t;
  g_calls.clear();
  std::string long_value(300, 'v');
  // A value passes through a 256-byte buffer and then the entry's own: 300 bytes become 255 for
  // /big although its buffer has 400, and the 10 bytes of /small become 7 plus the NUL. /chg
  // carries SW_REPEAT and may come twice.
  t.Parse({"/user=jos\xc3\xa9", "/quiet", "/chg=type,A,B", "/opt", "/chg-x", "/small=abcdefghij",
           "/big=" + long_value, "/path=abcdefg"});
  EXPECT_STREQ(t.user, "JOS\xc3\x89");  // upper-cased, é included
  EXPECT_EQ(t.quiet, 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"type,A,B", "x"}));  // once each, in order
  EXPECT_STREQ(t.opt, "");       // an optional value given empty empties the buffer
  EXPECT_STREQ(t.small, "abcdefg");  // cut to the 8-byte buffer
  EXPECT_EQ(std::string(t.big), std::string(255, 'v'));  // a value holds 255 characters
  EXPECT_STREQ(t.path, "abcdefg");  // a file name that fits is taken whole
  // The seen mark stays in the table after the parse.
  EXPECT_TRUE(t.at("chg").rules & SW_SEEN);
  EXPECT_FALSE(t.at("log").rules & SW_SEEN);
  // A second /opt on the first table would end as a repeated switch, because SW_SEEN is still set
  // there.
  Table u;
  u.Parse({"/opt=val"});
  EXPECT_STREQ(u.opt, "val");
}

TEST(ParseSwitches, AbsolutePathIsPositionalWhenItsDirectoryExists) {
  ScratchDir dir;
  // The path check looks up the directory part alone, so the file is never created.
  std::string file = dir / "list.txt";   // need not exist itself
  std::string deeper = dir / "sub/x";    // directory part missing
  Table t;
  EXPECT_EQ(t.Parse({file, "/stat", dir.path() + "/"}),
            (std::vector<std::string>{file, dir.path() + "/"}));
  EXPECT_EQ(t.stat, 1);
  // A name from the table stays a switch even when it looks like a path.
  mkdir((dir / "log").c_str(), 0700);
  Table u;
  EXPECT_EQ(u.Parse({"/log=" + file}), std::vector<std::string>{});
  EXPECT_STREQ(u.log, file.c_str());
  // The directory part ending in "sub" does not exist, so the text is read as switches. The first
  // name ends at the second slash, which makes it TMP for a scratch directory under /tmp.
  EXPECT_EXIT(
      {
        qltest::ScreenOnStderr();
        Table v;
        v.Parse({deeper});
      },
      ::testing::ExitedWithCode(kExitUsage), "Unknown switch. \\(TMP\\)");
  // A path pattern: the directory part ends before its first wildcard.
  Table w;
  // The text is cut at the first wildcard and then at its last slash. The first three patterns
  // leave the scratch directory; the last one, with the star directly after the directory name,
  // leaves its parent.
  const std::vector<std::string> patterns = {dir / "*/x.txt", dir / "s?b/x", dir / "[ab]*",
                                             dir.path() + "*/x"};
  EXPECT_EQ(w.Parse(patterns), patterns);
  // Here the cut leaves the missing "sub" as the directory, so the pattern does not count as a
  // path.
  EXPECT_EXIT(
      {
        qltest::ScreenOnStderr();
        Table v;
        v.Parse({dir / "sub/*.txt"});
      },
      ::testing::ExitedWithCode(kExitUsage), "Unknown switch. \\(TMP\\)");
}

// Usage errors: message on the screen (sent to stderr here) and exit code 1.
struct UsageCase {
  // Becomes the suffix of the generated test's name, so it must be letters, digits or underscores;
  // the test body also compares it with "RequiredMissing".
  const char* name;
  std::vector<std::string> args;
  // A regular expression, so literal parentheses are escaped.
  const char* message;
};

class UsageErrors : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageErrors, MessageAndExitCode1) {
  // The two required entries go in before the end entry, which must stay last. Their switches
  // follow the case's own arguments, so the case's fault is met first; RequiredMissing drops both
  // again. The ^ and $ make the message and usage text the whole output.
  EXPECT_EXIT(
      {
        qltest::ScreenOnStderr();
        SetUsageRoutine([] { PrintMsg("usage text\n"); });
        Table t;
        t.defs.insert(t.defs.end() - 1, {"req", nullptr, 0, nullptr, nullptr, SW_REQUIRED});
        t.defs.insert(t.defs.end() - 1, {"Need", nullptr, 0, nullptr, nullptr, SW_REQUIRED});
        std::vector<std::string> args = GetParam().args;
        args.push_back("/req");
        args.push_back("/need");
        if (std::string(GetParam().name) == "RequiredMissing") args.resize(args.size() - 2);
        t.Parse(args);
        std::exit(0);
      },
      ::testing::ExitedWithCode(kExitUsage), std::string("^") + GetParam().message + "usage text\n$");
}

// In "/stat//x" the parser skips one slash after STAT and finds the next at once, which gives the
// empty name. "/path=abcdefgh" has 8 characters for an 8-byte buffer, one too many with the NUL.
// Missing required switches are reported together before the run ends.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsageErrors,
    ::testing::Values(
        UsageCase{"Unknown", {"/foo"}, "Unknown switch. \\(FOO\\)\n"},
        UsageCase{"EmptyName", {"/stat//x"}, "Unknown switch. \\(\\)\n"},
        UsageCase{"Repeated", {"/stat", "/STAT"}, "The /STAT switch can't be used more than once.\n"},
        UsageCase{"ValueNotAllowed", {"/stat=1"}, "No value allowed for the /STAT switch.\n"},
        UsageCase{"ValueRequired", {"/data"}, "A value is required for the /DATA switch.\n"},
        UsageCase{"ValueRequiredEmpty", {"/data="}, "A value is required for the /DATA switch.\n"},
        // A file name that does not fit its buffer would open another file.
        UsageCase{"PathTooLong", {"/path=abcdefgh"},
                  "The value of the /PATH switch is too long \\(at most 7 characters\\).\n"},
        UsageCase{"RequiredMissing", {}, "The /REQ switch is required but was not given.\nThe /NEED switch is required but was not given.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParseSwitchArg, OverlongNameIsCutTo79Characters) {
  std::string name79(79, 'N');
  char value[20] = "";
  SwitchDef table[] = {{name79.c_str(), value, sizeof value, nullptr, nullptr, 0},
                       {nullptr, nullptr, 0, nullptr, nullptr, 0}};
  // The scan passes over the full 100 letters and only the stored name is cut, so "=v" is still
  // found behind them.
  ParseSwitchArg(("/" + std::string(100, 'n') + "=v").c_str(), table);
  EXPECT_STREQ(value, "v");
}

TEST(SplitItem, CopiesToTheDelimiter) {
  // Room for five characters and the NUL.
  char out[6];
  const char* text = "type,MEMO,LETTER";
  const char* p = SplitItem(out, sizeof out, text, ',');
  EXPECT_STREQ(out, "type");
  p = SplitItem(out, sizeof out, p, ',');
  EXPECT_STREQ(out, "MEMO");
  // The last item has no delimiter after it. The returned pointer then stays on the closing NUL,
  // which a loop over the items can test for, and cutting the copy does not move it.
  p = SplitItem(out, sizeof out, p, ',');
  EXPECT_STREQ(out, "LETTE");  // cut to the buffer
  EXPECT_EQ(*p, '\0');
  EXPECT_EQ(p, text + std::strlen(text));
  p = SplitItem(out, sizeof out, "", ',');
  EXPECT_STREQ(out, "");
}

// ---- ExpandArgs and response files ----

std::vector<std::string> Expand(std::vector<std::string> args) {
  args.insert(args.begin(), "prog");
  std::vector<char*> list;
  for (std::string& a : args) list.push_back(a.data());
  list.push_back(nullptr);
  // Static, so the next call overwrites both arrays; the words are copied out before returning.
  static char* out[kArgListSize];
  static char pool[kArgPoolSize];
  int n = ExpandArgs(list.data(), out, pool, sizeof pool);
  std::vector<std::string> got;
  for (int i = 1; i < n; ++i) got.push_back(out[i]);
  EXPECT_EQ(out[n], nullptr);
  // The strings of `args` die here: copy what points into them.
  return got;
}

TEST(ExpandArgs, ResponseFileWordsTakeThePlaceOfTheArgument) {
  ScratchDir dir;
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // read. Spaces, tabs and line ends part the words, and a "^" word inside the file is kept as
  // text.
  std::ofstream(dir / "args.rsp") << "12-15\n  /stat\t^nested.rsp\r\n";
  EXPECT_EQ(Expand({"a", "^" + dir / "args.rsp", "b"}),
            (std::vector<std::string>{"a", "12-15", "/stat", "^nested.rsp", "b"}));
}

TEST(ExpandArgs, WordOf139BytesIsTakenWhole) {
  ScratchDir dir;
  // The last character fills bytes 138 and 139, so a limit one byte lower would reject the word or
  // split the character.
  std::string word = std::string(137, 'w') + "\xc3\xa9";  // ends at byte 139
  std::ofstream(dir / "w.rsp") << word << " next";
  EXPECT_EQ(Expand({"^" + dir / "w.rsp"}), (std::vector<std::string>{word, "next"}));
}

TEST(ExpandArgsDeath, LimitsAndMissingFile) {
  ScratchDir dir;
  {
    std::ofstream f(dir / "many.rsp");
    for (int i = 0; i < 97; ++i) f << "w ";
  }
  {
    std::ofstream f(dir / "large.rsp");
    for (int i = 0; i < 11; ++i) f << std::string(99, 'x') << "\n";  // 11 * 100 > 1024
  }
  // Expand returns when the limits hold, and exit code 0 then tells success apart from a refusal.
  auto run = [](std::vector<std::string> args) {
    qltest::ScreenOnStderr();
    Expand(std::move(args));
    ExitProgram(0);  // the exit handlers remove the child's scratch directory
  };
  // 97 words + argument 0 = 98 entries: still fine.
  EXPECT_EXIT(run({"^" + dir / "many.rsp"}), ::testing::ExitedWithCode(0), "");
  // One more argument makes 99 entries with argument 0, which is refused.
  EXPECT_EXIT(run({"^" + dir / "many.rsp", "one-more"}), ::testing::ExitedWithCode(kExitNoFile),
              "^ERROR:  Command line too complex.  Too many arguments.\n$");
  // The same limit without a response file: 98 arguments and argument 0 again make 99.
  EXPECT_EXIT(run(std::vector<std::string>(98, "a")), ::testing::ExitedWithCode(kExitNoFile),
              "Too many arguments");
  EXPECT_EXIT(run({"^" + dir / "large.rsp"}), ::testing::ExitedWithCode(kExitNoFile),
              "^ERROR: Command line too complex!  Arguments too large.\n$");
  // A longer word would be cut to another file name or value: refused.
  std::ofstream(dir / "long.rsp") << "a /log=" << std::string(140, 'l') << " b";
  EXPECT_EXIT(run({"^" + dir / "long.rsp"}), ::testing::ExitedWithCode(kExitNoFile),
              "^ERROR: Command line too complex!  A response file word is over 139 "
              "characters.\n$");
  // A file that never ends is read only up to kResponseFileMax bytes.
  EXPECT_EXIT(run({"^/dev/zero"}), ::testing::ExitedWithCode(kExitNoFile),
              "^ERROR: Command line too complex!  Arguments too large.\n$");
  // The blanks count towards the file size but yield no words, so the size limit is tested apart
  // from the argument limits.
  std::ofstream(dir / "blank.rsp") << std::string(kResponseFileMax - 1, ' ') << "w";  // exactly the most
  EXPECT_EXIT(run({"^" + dir / "blank.rsp"}), ::testing::ExitedWithCode(0), "");
  // Appending one blank takes the file a single byte over the limit.
  std::ofstream(dir / "blank.rsp", std::ios::app) << " ";
  EXPECT_EXIT(run({"^" + dir / "blank.rsp"}), ::testing::ExitedWithCode(kExitNoFile),
              "Arguments too large");
  // The child makes its own scratch directory: only the name's end is known.
  EXPECT_EXIT(run({"^" + dir / "x.rsp"}), ::testing::ExitedWithCode(kExitNoFile),
              "^Cannot open the response file: /tmp/qlt-[^/]+/x.rsp\n$");
}

// Two positionals are required and one is given. The name in the usage text shows that directory,
// extension and capitals were removed from argument 0.
void RunWithOnePositional() {
  qltest::ScreenOnStderr();
  char arg0[] = "/opt/ql/bin/QLChgPro.exe", one[] = "1";
  char* argv[] = {arg0, one, nullptr};
  ProcessArgs(2, argv, nullptr, 2, ProgramName(), nullptr, nullptr,
              [] { PrintMsg("usage of %s\n", ProgramName()); });
}

TEST(ProcessArgsDeath, MissingPositionalShowsUsage) {
  EXPECT_EXIT(RunWithOnePositional(), ::testing::ExitedWithCode(kExitUsage),
              "^Required argument\\(s\\) missing.\nusage of qlchgpro\n$");
}

// Captureless lambdas cannot store into locals, hence these globals; -1 is no possible count, so a
// routine that never ran would show.
int g_run_count = -1;
std::string g_init_path;

TEST(ProcessArgs, RequiredSwitchFromResponseFileCountsAndRunGetsPositionals) {
  ScratchDir dir;
  std::ofstream(dir / "r.rsp") << "/user=abc 7";
  char user[20] = "";
  // The switch is required but stands only in the response file, so the test passes only if the
  // file is expanded before the required check.
  SwitchDef table[] = {{"user", user, sizeof user, nullptr, nullptr, SW_VALUE | SW_REQUIRED | SW_UPPER},
                       {nullptr, nullptr, 0, nullptr, nullptr, 0}};
  std::string rsp = "^" + dir / "r.rsp";
  char arg0[] = "./bin/QLFixLF", five[] = "5";
  char* argv[] = {arg0, five, rsp.data(), nullptr};
  char name[kProgramNameSize] = "QLFixLF";
  // The file's words replace its argument and /user is then taken out, leaving argument 0, "5" and
  // "7": a count of 3. The routine returns 42 only for that list with its closing null, and
  // ProcessArgs hands the code back.
  int rc = ProcessArgs(
      3, argv, table, 2, name,
      [](int count, char** list) {
        g_run_count = count;
        return std::string(list[1]) == "5" && std::string(list[2]) == "7" && !list[3] ? 42 : 1;
      },
      [](const char* path) { g_init_path = path; }, nullptr);
  EXPECT_EQ(rc, 42);
  EXPECT_EQ(g_run_count, 3);
  // The init routine gets argument 0 with its path and capitals, while the name buffer is
  // rewritten in lower case.
  EXPECT_EQ(g_init_path, "./bin/QLFixLF");
  EXPECT_STREQ(user, "ABC");
  EXPECT_STREQ(name, "qlfixlf");
}

}  // namespace

namespace {

TEST(CheckSwitchTable, FindsImpossibleEntries) {
  char buf[10];
  unsigned char flag;
  SwitchDef good[] = {{"data", buf, sizeof buf, nullptr, nullptr, SW_VALUE},
                      {"stat", nullptr, 0, &flag, nullptr, SW_NOVALUE},
                      {"?", nullptr, 0, nullptr, nullptr, SW_HELP},
                      {nullptr, nullptr, 0, nullptr, nullptr, 0}};
  EXPECT_EQ(CheckSwitchTable(good, nullptr), 0);
  // An empty name ends the parser's table search, so entries behind it could not be found.
  SwitchDef bad[] = {{"data", buf, sizeof buf, nullptr, nullptr, SW_VALUE},
                     {"DATA", nullptr, 0, nullptr, nullptr, 0},                       // twice
                     {"x", nullptr, 0, nullptr, nullptr, SW_VALUE | SW_NOVALUE},      // both
                     {"y", buf, 0, nullptr, nullptr, SW_VALUE},                       // size 0
                     {"z", buf, sizeof buf, nullptr, nullptr, SW_NOVALUE | SW_UPPER},  // 2 problems
                     {"", nullptr, 0, nullptr, nullptr, 0},                           // hides the rest
                     {nullptr, nullptr, 0, nullptr, nullptr, 0}};
  // One problem each for DATA, x, y and the empty name, and two for z, make 6.
  EXPECT_EQ(CheckSwitchTable(bad, nullptr), 6);
}

}  // namespace
