// Translation tables: built paths, the built file's bytes, the sortedness
// check, lookups by halving (case, prefixes, duplicates, empty and one-line
// tables, a large table against a plain search), translation with and
// without a default, and the file handles every step borrows.
#include "import/translation_table.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "import/import_test_support.h"
#include "lib/testing/streams.h"
#include "qlwin/qlwin.h"

namespace {

using importtest::ScreenText;
using qltest::ReadFile;
using qltest::WriteFile;

// No file handle is outstanding: the engine has none to take back.
bool HandlesBalanced() { return EngReleaseHandle() != 0; }

class TableTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) { return dir_ / name; }

  // Builds source text into a table; messages on a file stream.
  int Build(const std::string& text, const std::string& name = "CODES.TXT") {
    WriteFile(Path(name), text);
    return BuildFrom(Path(name));
  }
  int BuildFrom(const std::string& source) {
    qltest::CapturedStream s(Path("messages.txt"));
    ClearScreen();
    EXPECT_TRUE(BuiltTablePath(table_.path, sizeof table_.path, dir_.path().c_str(), source.c_str()));
    int rc = BuildTable(source.c_str(), table_.path, s);
    messages_ = s.Text();
    return rc;
  }
  // Translates value; messages on a file stream.
  int Translate(std::string* value, const char* deflt = "", bool debug = false) {
    char buf[4096];
    std::snprintf(buf, sizeof buf, "%s", value->c_str());
    qltest::CapturedStream s(Path("translate.txt"));
    int rc = ::Translate(buf, sizeof buf, &table_, deflt, s, debug);
    messages_ = s.Text();
    *value = buf;
    return rc;
  }
  std::string Tr(const std::string& v, const char* deflt = "") {
    std::string value = v;
    int rc = Translate(&value, deflt);
    return rc == 0 ? value : "<" + std::to_string(rc) + ">";
  }
  void TearDown() override {
    CloseTable(&table_);
    EXPECT_TRUE(HandlesBalanced());
  }

  qltest::ScratchDir dir_;
  TranslationTable table_;
  std::string messages_;
};

TEST(BuiltTablePath, NameFromTheSourceIntoTheTemporaryDirectory) {
  char out[140];
  struct Case {
    const char* tdir;
    const char* source;
    const char* built;
  } cases[] = {
      {"tmp", "/data/in/CODES.TXT", "tmp/CODES.RND"},
      {"tmp/", "codes", "tmp/codes.RND"},
      {".", "my.codes.txt", "./my.codes.RND"},
      {"", "dir/x.txt", "x.RND"},
      {".", ".hidden", "./.hidden.RND"},
      {"/t", "a.b/c", "/t/c.RND"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(BuiltTablePath(out, sizeof out, c.tdir, c.source)) << c.source;
    EXPECT_STREQ(out, c.built);
  }
  // A path that does not fit is refused, never cut.
  std::string longDir(135, 'd');
  EXPECT_FALSE(BuiltTablePath(out, sizeof out, longDir.c_str(), "CODES.TXT"));
  EXPECT_TRUE(BuiltTablePath(out, sizeof out, std::string(129, 'd').c_str(), "CODES.TXT"));
}

TEST_F(TableTest, TheBuiltFileHoldsLengthCountKindAndPaddedRecords) {
  ASSERT_EQ(Build("\"A\",1\r\n\"BB\",22\n\"C\",\"333\"\n"), 0);
  EXPECT_EQ(messages_, "");
  EXPECT_EQ(ScreenText(), "Built " + std::string(table_.path) + "\n");
  std::string bytes = ReadFile(table_.path);
  // L = 9 (the longest line), N = 3, key kind 0; the 9-byte line fills its
  // record without a terminator.
  ASSERT_EQ(bytes.size(), 8u + 3 * 9);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x09\x00\x03\x00\x00\x00\x00\x00", 8));
  EXPECT_EQ(bytes.substr(8, 9), std::string("\"A\",1\0\0\0\0", 9));
  EXPECT_EQ(bytes.substr(17, 9), std::string("\"BB\",22\0\0", 9));
  EXPECT_EQ(bytes.substr(26, 9), "\"C\",\"333\"");
  EXPECT_EQ(Tr("A"), "1");
  EXPECT_EQ(Tr("BB"), "22");  // the carriage return of the line end is gone
  EXPECT_EQ(Tr("C"), "333");
}

TEST_F(TableTest, OneLineAndEmptySources) {
  ASSERT_EQ(Build("\"ONLY\",\"the value\""), 0);
  std::string bytes = ReadFile(table_.path);
  ASSERT_EQ(bytes.size(), 8u + 18);
  EXPECT_EQ(bytes[0], 18);  // L = the line's length; N = 1
  EXPECT_EQ(bytes[2], 1);
  EXPECT_EQ(bytes.substr(8), "\"ONLY\",\"the value\"");
  EXPECT_EQ(Tr("only"), "the value");
  CloseTable(&table_);

  ASSERT_EQ(Build("", "EMPTY.TXT"), 0);
  EXPECT_EQ(ReadFile(table_.path), std::string(8, '\0'));
  EXPECT_EQ(Tr("X", "DEF"), "DEF");
  EXPECT_EQ(Tr("X"), "<200>");
  EXPECT_EQ(messages_, "Translation Error: \"X\" is not in table and no default is supplied\n");
}

TEST_F(TableTest, CasePrefixesDuplicatesAndFormat) {
  // Whole lines are sorted: the duplicate key with "DUP" comes first ('"'
  // before 'F').
  ASSERT_EQ(Build("\"Apple\",\"DUP\"\n"
                  "\"apple\",FRUIT\n"
                  "\"APPLES\",MANY\n"
                  "\"Berry\",\"B, R\",ignored\n"
                  "\"KEYONLY\"\n"
                  "\"with \"\"quote\",Q\n"),
            0);
  std::string apple = Tr("APPLE");
  EXPECT_TRUE(apple == "FRUIT" || apple == "DUP") << apple;  // whichever it meets
  EXPECT_EQ(Tr("apples"), "MANY");
  EXPECT_EQ(Tr("berry"), "B, R");
  EXPECT_EQ(Tr("ber", "NONE"), "NONE");   // a prefix of a key is not that key
  EXPECT_EQ(Tr("berryx", "NONE"), "NONE");
  EXPECT_EQ(Tr("KEYONLY"), "<200>");
  EXPECT_EQ(messages_, "Line formated incorrectly in Translation file " + std::string(table_.path) +
                           ".  Line was: \"KEYONLY\"\n");
  EXPECT_EQ(Tr("with \"\"quote"), "Q");
  // Under /debug the result shows on the screen.
  ClearScreen();
  std::string v = "apples";
  EXPECT_EQ(Translate(&v, "", true), 0);
  EXPECT_EQ(ScreenText(), "Field as translated: MANY\n");
}

TEST_F(TableTest, UnsortedSourcesAreRefusedAndLeaveNoTable) {
  struct Case {
    const char* text;
    const char* prev;
    const char* curr;
  } cases[] = {
      {"\"B\",1\n\"A\",2\n", "\"B\",1", "\"A\",2"},
      {"\"A\",1\n\"a\",1\n\"AB\",1\n\"A\",3\n", "\"AB\",1", "\"A\",3"},
      // Letters compare as lower case, so "_" (0x5F) sorts before "a".
      {"\"Aa\",1\n\"A_\",2\n", "\"Aa\",1", "\"A_\",2"},
      {"\"A\",1\n\n", "\"A\",1", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Build(c.text), 200) << c.text;
    EXPECT_EQ(messages_, "File " + Path("CODES.TXT") + " is not sorted correctly!\n" +
                             "Prev line was: " + c.prev + "\nCurr line is : " + c.curr + "\n");
    EXPECT_FALSE(FileExists(table_.path)) << c.text;
  }
  EXPECT_EQ(Build("\"A_\",2\n\"Aa\",1\n\"b\",x\n\"B\",y\n"), 0) << messages_;
  // Nothing is left in the directory but the source, the table and the messages.
  EXPECT_EQ(std::system(("test $(ls -A '" + dir_.path() + "' | wc -l) -eq 3").c_str()), 0);
}

TEST_F(TableTest, SourcesThatCannotBeBuilt) {
  EXPECT_EQ(BuildFrom(Path("MISSING.TXT")), 200);
  EXPECT_EQ(messages_, "Cannot open the Table input file: " + Path("MISSING.TXT") + "\n");

  WriteFile(Path("OK.TXT"), "\"A\",1\n");
  qltest::CapturedStream s(Path("m.txt"));
  std::string built = Path("no-such-dir/OK.RND");
  EXPECT_EQ(BuildTable(Path("OK.TXT").c_str(), built.c_str(), s), 200);
  EXPECT_EQ(s.Text(), "Cannot open the Table output file: " + built + "\n");

  EXPECT_EQ(Build("\"A\",1\n\"" + std::string(4100, 'B') + "\",2\n"), 200);
  EXPECT_EQ(messages_, "Line 2 of " + Path("CODES.TXT") + " is longer than 4095 characters.\n");
  EXPECT_EQ(Build(std::string("\"A\",1\n\"B\0\",2\n", 12)), 200);
  EXPECT_EQ(messages_, "Line 2 of " + Path("CODES.TXT") + " holds a NUL byte (not a text file?).\n");
  EXPECT_FALSE(FileExists(Path("CODES.RND").c_str()));
  // A directory opens, but is no empty table.
  ASSERT_EQ(mkdir(Path("DIR.TXT").c_str(), 0700), 0);
  EXPECT_EQ(BuildFrom(Path("DIR.TXT")), 200);
  EXPECT_EQ(messages_, "Error reading the Table input file " + Path("DIR.TXT") + ".\n");
  EXPECT_FALSE(FileExists(Path("DIR.RND").c_str()));
}

TEST_F(TableTest, ALinkAtTheBuiltPathIsReplacedNotWrittenThrough) {
  WriteFile(Path("victim"), "keep me");
  ASSERT_EQ(symlink(Path("victim").c_str(), Path("CODES.RND").c_str()), 0);
  ASSERT_EQ(Build("\"A\",1\n"), 0);
  EXPECT_EQ(ReadFile(Path("victim")), "keep me");
  struct stat st;
  ASSERT_EQ(lstat(Path("CODES.RND").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(Tr("a"), "1");
}

TEST_F(TableTest, AllKeysOfALargeTableAreFoundAndNoOthers) {
  std::mt19937 rng(7);
  std::vector<std::string> keys;
  for (int i = 0; i < 20000; ++i) {
    std::string k;
    for (int n = 1 + static_cast<int>(rng() % 12); n > 0; --n)
      k += "AbZz_09 -"[rng() % 9];
    keys.push_back(k);
  }
  auto folded = [](std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
  };
  // Sorted as the build checks lines, without duplicate keys (by case).
  std::sort(keys.begin(), keys.end(), [&](const std::string& a, const std::string& b) {
    return folded("\"" + a + "\",") < folded("\"" + b + "\",");
  });
  keys.erase(std::unique(keys.begin(), keys.end(),
                         [&](const std::string& a, const std::string& b) { return folded(a) == folded(b); }),
             keys.end());
  std::string text;
  for (std::size_t i = 0; i < keys.size(); ++i) text += "\"" + keys[i] + "\"," + std::to_string(i) + "\n";
  ASSERT_EQ(Build(text), 0) << messages_;
  for (std::size_t i = 0; i < keys.size(); i += 7) EXPECT_EQ(Tr(keys[i]), std::to_string(i)) << keys[i];
  for (int i = 0; i < 2000; ++i) {
    std::string probe = keys[rng() % keys.size()] + "x";
    bool present = std::any_of(keys.begin(), keys.end(),
                               [&](const std::string& k) { return folded(k) == folded(probe); });
    if (!present) {
      EXPECT_EQ(Tr(probe, "none"), "none") << probe;
    }
  }
  // The described per-lookup form finds the same records.
  const char* rec = TableLookup(table_.path, nullptr, ("\"" + keys[5] + "\"").c_str());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(std::string(rec), "\"" + keys[5] + "\",5");
  EXPECT_EQ(TableLookup(table_.path, nullptr, "\"no such key\""), nullptr);
}

TEST_F(TableTest, OneHandleIsHeldWhileTheTableIsOpenForTheRun) {
  ASSERT_EQ(Build("\"A\",1\n"), 0);
  EXPECT_TRUE(HandlesBalanced());
  EXPECT_EQ(Tr("A"), "1");
  EXPECT_EQ(EngReleaseHandle(), 0);  // the table's handle
  EXPECT_EQ(EngRequestHandle(), 0);
  CloseTable(&table_);
  EXPECT_TRUE(HandlesBalanced());
}

TEST_F(TableTest, ADamagedOrMissingTableFileEndsTheRun) {
  ASSERT_EQ(Build("\"A\",1\n\"B\",2\n"), 0);
  std::string path = table_.path;
  WriteFile(path, ReadFile(path).substr(0, 12));  // shorter than its header says
  EXPECT_EXIT(
      {
        qltest::ScreenOnStderr();
        Tr("A");
      },
      ::testing::ExitedWithCode(2), "Translation table .* is damaged");
  unlink(path.c_str());
  EXPECT_EXIT(
      {
        qltest::ScreenOnStderr();
        Tr("A");
      },
      ::testing::ExitedWithCode(2), "Cannot open the Table file: ");
}

}  // namespace
