// The definition file as a table of small files: what each reads into, or
// the exit code and the messages it ends with; translation tables built
// while reading; the exit step's deletion of the built tables.
#include "import/definition.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "import/import_test_support.h"
#include "lib/profile/field_table.h"
#include "qlwin/qlwin.h"

namespace {

using importtest::ScreenText;
using qltest::WriteFile;

// Runs the definition reader on small files written to a scratch directory and checks what it
// leaves behind. Read writes the text and passes it to ReadPath, which keeps the definition, the
// fault and the screen output for the test to inspect. Fields and Items turn entries into short
// text, so that a whole result can be compared at once. Tables are built in tdir_, which starts as
// the scratch directory. After every test the tables of the last definition are released, and then
// no file handle may be outstanding.
class DefinitionTest : public ::testing::Test {
 protected:
  int Read(const std::string& text, bool debug = false) {
    WriteFile(Path("def.txt"), text);
    return ReadPath(Path("def.txt"), debug);
  }
  // The screen is cleared just before the read and captured just after it, so screen_ holds this
  // read's output alone.
  int ReadPath(const std::string& path, bool debug = false) {
    DefinitionOptions options;
    options.tdir = tdir_.c_str();
    options.debug = debug;
    ClearScreen();
    int rc = ReadDefinition(path.c_str(), options, &def_, &fault_);
    screen_ = ScreenText();
    return rc;
  }
  std::string Path(const std::string& name) { return dir_ / name; }
  // Gives the names as the field table spells them, not as the file does: "custom01" comes back as
  // "Custom01".
  std::vector<std::string> Fields() {
    std::vector<std::string> names;
    for (int i = 0; i < def_.count; ++i) names.push_back(FieldName(def_.entries[i].field));
    return names;
  }
  // An entry's items as text: refs and join characters.
  std::string Items(int e) {
    std::string s;
    const DefinitionEntry& entry = def_.entries[e];
    for (int i = 0; i < entry.itemCount; ++i) {
      const CodeItem& item = entry.items[i];
      if (IsLiteralRef(item.ref))
        s += "\"" + std::string(LiteralText(def_, item.ref)) + "\"";
      else
        s += std::to_string(item.ref);
      // Each item ends with a mark for its join: "+" for a blank, "~" for a newline, "." for none,
      // and "?" for a value the parser should not produce. The code 1 + 2 thus reads "1+2.".
      s += item.join == ' ' ? "+" : item.join == '\n' ? "~" : item.join == 0 ? "." : "?";
    }
    return s;
  }
  // The tables are released before the handle check, so that a table still open from a translation
  // is not taken for a leak. A nonzero result means there was no handle left to give back.
  void TearDown() override {
    ReleaseDefinitionTables(&def_, false);
    EXPECT_NE(EngReleaseHandle(), 0);  // no file handle left outstanding
  }

  qltest::ScratchDir dir_;
  // Declared after dir_ because members are initialized in order and this one reads dir_. A test
  // may replace it to build tables elsewhere.
  std::string tdir_ = dir_.path();
  // Shared by all tests; ReadDefinition resets it at the start of each read, so nothing carries
  // over.
  static inline Definition def_;
  DefinitionFault fault_;
  std::string screen_;
};

// The two lines Finish insists on. Tests that put them first find their own lines from entry 2 on,
// unless a path line is moved to the front.
const char kBase[] = "type,1\ncreator,2\n";

// One file covers the item forms, the flag and the reordering; the path line comes last so that
// moving it is visible.
TEST_F(DefinitionTest, CodesIntoItems) {
  ASSERT_EQ(Read(std::string(kBase) +
                 "name, \"Memo: \"-3 + 4~\"x\"-wpAuthor~ ,y\n"
                 "author,1 + 2\n"
                 "custom01,7+\n"
                 "Custom02,,Y\n"
                 "TYPE,64,Yes\n"
                 "Comment,FILEDATE-\"+\"+WPTYPE,n\n"
                 "path,5\n"),
            0)
      << fault_.message << screen_;
  EXPECT_EQ(Fields(), (std::vector<std::string>{"path", "creator", "name", "author", "Custom01",
                                                "Custom02", "type", "Comment", "type"}));
  // The path line went first (WP variables are used); the first line took its place.
  EXPECT_EQ(def_.pathEntry, 0);
  // The second type line, entry 6, replaced entry 0 as the recorded one, so the swap of entries 0
  // and 8 does not touch it.
  EXPECT_EQ(def_.typeEntry, 6);
  EXPECT_EQ(def_.creatorEntry, 1);
  EXPECT_EQ(Items(0), "5.");
  // Blanks around operators are dropped, but those inside the quotes stay. The variable name
  // matches in any case, and 68 is its reference; the last "~" leaves a newline join with nothing
  // after it.
  EXPECT_EQ(Items(2), "\"Memo: \".3+4~\"x\".68~");
  EXPECT_TRUE(def_.entries[2].validate);
  EXPECT_EQ(Items(3), "1+2.");
  EXPECT_FALSE(def_.entries[3].validate);
  EXPECT_EQ(Items(4), "7+");  // a trailing operator appends its blank
  EXPECT_EQ(Items(5), "");    // an empty code: the value is always empty
  EXPECT_TRUE(def_.entries[5].validate);
  EXPECT_EQ(Items(6), "64.");
  // Only the first letter of the flag counts, so "Yes" works like "Y".
  EXPECT_TRUE(def_.entries[6].validate);
  // The quoted "+" is text, not an operator; 73 and 66 are the references of FILEDATE and WPTYPE.
  EXPECT_EQ(Items(7), "73.\"+\"+66.");
  EXPECT_FALSE(def_.entries[7].validate);
  EXPECT_EQ(Items(8), "1.");
  // References of variables lie above the text fields and do not raise this: it stays 64 although
  // FILEDATE is 73.
  EXPECT_EQ(def_.textFields, 64);
  EXPECT_TRUE(def_.usesWPSumm);
  EXPECT_TRUE(def_.usesFileDate);
  // Entry 8 is the former first line, "type,1": its single item is followed by the end marker.
  EXPECT_EQ(def_.entries[8].items[1].ref, kRefNone);  // the list ends with an empty reference
  EXPECT_EQ(screen_, "");
}

// FILEDATE reads the document file's date, so it too needs the path value
// first; without a path line, and without any variable, the order stays.
TEST_F(DefinitionTest, FileDateAlsoPutsThePathLineFirst) {
  // The path line is entry 2 here and trades places with name; creator, in between, keeps its
  // index.
  ASSERT_EQ(Read("name,3\ncreator,FILEDATE\npath,4\ntype,1\n"), 0);
  EXPECT_EQ(Fields(), (std::vector<std::string>{"path", "creator", "name", "type"}));
  EXPECT_FALSE(def_.usesWPSumm);
  EXPECT_TRUE(def_.usesFileDate);
  EXPECT_EQ(def_.pathEntry, 0);
  EXPECT_EQ(def_.textFields, 4);
  // Unlike the WP variables, FILEDATE is accepted without a path line, and pathEntry keeps its
  // initial -1.
  ASSERT_EQ(Read("name,3\ncreator,FILEDATE\ntype,1\n"), 0);
  EXPECT_EQ(Fields(), (std::vector<std::string>{"name", "creator", "type"}));
  EXPECT_EQ(def_.pathEntry, -1);
  // No variable needs the document file here, so path stays second.
  ASSERT_EQ(Read("name,3\npath,4\ntype,1\ncreator,2\n"), 0);
  EXPECT_EQ(Fields(), (std::vector<std::string>{"name", "path", "type", "creator"}));
}

TEST_F(DefinitionTest, ThirtyTwoItemsAreTheMost) {
  std::string code;
  // Builds "1-2-...-32", with no operator after the last number.
  for (int i = 1; i <= 32; ++i) code += std::to_string(i) + (i < 32 ? "-" : "");
  // The added "+" belongs to item 32 and starts no new one, so the code still fits.
  ASSERT_EQ(Read(std::string(kBase) + "name," + code + "+\n"), 0);
  EXPECT_EQ(def_.entries[2].itemCount, 32);
  EXPECT_EQ(def_.entries[2].items[31].join, ' ');
  // After 32 items "33" is still unread, which makes the code too complex.
  EXPECT_EQ(Read(std::string(kBase) + "name," + code + "-33\n"), 15);
  EXPECT_STREQ(fault_.message,
               "Definition file Code too complex.\n  Only 32 fields can be concatenated together.\n");
}

struct ErrorCase {
  const char* what;
  std::string text;
  int code;
  bool notice;
  std::string message;  // the fault's message (notice) ...
  std::string screen;   // ... and what reached the screen meanwhile
};

// Runs each faulty file through the reader and checks the exit code, the notice flag, the message
// and the screen together. An unknown or excluded field gives both kinds of output: the field
// lookup prints its own line before the reader fills the fault.
TEST_F(DefinitionTest, ErrorsEndWithTheirCodesAndMessages) {
  const std::string base = kBase;
  std::string literals;  // 26 literals in a code, twice: 52 in the file
  // With the closing "1" a code has 27 items, below the limit of 32, so the literal limit is what
  // fails. The first line stores 26 literals, the second 25 more, and the 52nd is refused.
  for (int i = 0; i < 26; ++i) literals += "\"L\"-";
  literals += "1";
  // The start of a message too long for the fault's buffer. The expected text fills the rest with
  // the line's own '1' characters, up to one less than the buffer size.
  const std::string longHead = "Line in Definition file longer than 4095 characters.\n   Line was: [name,";
  std::string many;
  // Repeated fields are allowed, so nothing but the line count can stop this file, at its 65th
  // line.
  for (int i = 0; i < 65; ++i) many += "type,1\n";
  // Most cases start from the base lines, so that the fault comes from the line under test and not
  // from a missing type or creator. Sizes sit just past their limits: 82 flag characters against
  // 81, 140 for a table name against 139. The NUL case passes its length, 8, because a string
  // built from the bare literal would end at the NUL.
  const ErrorCase cases[] = {
      {"empty line", base + "\n", 10, true, "Invalid formatted line in Definition file.\n   Line was: []\n", ""},
      {"only a field name", base + "name\n", 10, true,
       "Invalid formatted line in Definition file.\n   Line was: [name]\n", ""},
      {"nothing after the separator", base + "name,  \n", 10, true,
       "Invalid formatted line in Definition file.\n   Line was: [name,  ]\n", ""},
      {"65 lines", many, 12, true, "Maximum number of lines in Definition file exceeded.  Max is: 64\n", ""},
      {"unknown field", base + "nosuch,1\n", 11, true,
       "Invalid field name in Definition file.  Field=nosuch\n     Line was: [nosuch,1]\n",
       "nosuch is not a valid field name.\n"},
      {"excluded field", base + "location,1\n", 11, true,
       "Invalid field name in Definition file.  Field=location\n     Line was: [location,1]\n",
       "location is not a valid field for this utility.\n"},
      {"a blank after the name", base + "name ,1\n", 11, true,
       "Invalid field name in Definition file.  Field=name \n     Line was: [name ,1]\n",
       "name  is not a valid field name.\n"},
      {"field 65", base + "name,1+65\n", 13, false, "",
       "Error in definition file for field: name.\nMaximum number of fields exceeded (64).\n"},
      {"field 0", base + "name,0\n", 13, true,
       "Error in definition file for field: name.\nText file fields are numbered from 1; 0 is not a field.\n", ""},
      {"blank before an operator", base + "path,1\nname,WPNAME +1\n", 13, false, "",
       "Error in definition file.  The field name WPNAME  is invalid.\n"},
      {"unknown variable", base + "name,DOCNAME\n", 13, false, "",
       "Error in definition file.  The field name DOCNAME is invalid.\n"},
      {"empty item", base + "name,1++2\n", 13, false, "",
       "Error in definition file.  The field name  is invalid.\n"},
      {"variable over 80", base + "name," + std::string(81, 'W') + "\n", 13, true,
       "Error in definition file for field: name.\nA variable's string length is longer than 80 characters.\n", ""},
      {"unclosed literal", base + "name,\"a,b\"\n", 13, true,
       "Error in definition file for field: name.\nA literal string has no closing double quote.\n", ""},
      {"52 literals", base + "name," + literals + "\nComment," + literals + "\n", 13, true,
       "Error in definition file for field: Comment.\nThe Definition file holds more literal strings than "
       "fit: at most 51, of 2048 bytes together.\n", ""},
      {"2048 bytes of literals", base + "name,\"" + std::string(1500, 'a') + "\"\nComment,\"" +
           std::string(600, 'b') + "\"\n", 13, true,
       "Error in definition file for field: Comment.\nThe Definition file holds more literal strings "
       "than fit: at most 51, of 2048 bytes together.\n", ""},
      {"flag over 81", base + "name,1," + std::string(82, 'Y') + "\n", 13, true,
       "Error in definition file for field: name.\nThe validate flag is longer than 81 characters.\n", ""},
      {"table name over 139", base + "name,1,N," + std::string(140, 't') + "\n", 13, true,
       "Error in definition file for field: name.\nThe table file name is longer than 139 characters.\n", ""},
      {"default over 80", base + "name,1,N,t.txt," + std::string(81, 'd') + "\n", 13, true,
       "Error in definition file for field: name.\nThe default value is longer than 80 characters.\n", ""},
      {"bad operator", base + "name,1*2\n", 14, true, "Invalid field separator in Definition file. (*)\n", ""},
      {"literal right after a number", base + "name,1\"x\"\n", 14, true,
       "Invalid field separator in Definition file. (\")\n", ""},
      {"no type line", "creator,1\n", 14, true, "The Type field was not defined in the Definitions file.\n", ""},
      {"no creator line", "type,1\n", 15, true, "The Creator field was not defined in the Definitions file.\n", ""},
      {"WP without path", base + "name,WPNAME\n", 16, true,
       "The path field must be defined in the Definitions file\nwhen WP Summary field are used.\n", ""},
      {"line over 4095", base + "name," + std::string(4100, '1') + "\n", 13, true,
       longHead + std::string(kDefinitionMessageSize - 1 - longHead.size(), '1'), ""},
      {"NUL byte", base + std::string("name,1\0\n", 8), 13, true,
       "Line in Definition file holds a NUL byte (not a text file?).\n   Line was: [name,1]\n", ""},
  };
  // The checks do not stop the loop, so one run reports every failing case, each under its label.
  for (const ErrorCase& c : cases) {
    EXPECT_EQ(Read(c.text), c.code) << c.what;
    EXPECT_EQ(fault_.exitCode, c.code) << c.what;
    EXPECT_EQ(fault_.notice, c.notice) << c.what;
    EXPECT_EQ(std::string(fault_.message), c.message) << c.what;
    EXPECT_EQ(screen_, c.screen) << c.what;
  }
}

TEST_F(DefinitionTest, AFileThatDoesNotOpen) {
  EXPECT_EQ(ReadPath(Path("missing.def")), 2);
  // The open step has already printed its message, so the fault carries none.
  EXPECT_FALSE(fault_.notice);
  EXPECT_EQ(screen_, "Cannot open the Definition file: " + Path("missing.def") + "\n");
  // A directory opens but cannot be read: not an empty definition.
  EXPECT_EQ(ReadPath(dir_.path()), 2);
  // Here the reader words the message itself after the failed read, so it is still to be shown
  // when the run ends.
  EXPECT_TRUE(fault_.notice);
  EXPECT_EQ(std::string(fault_.message), "Error reading the Definition file: " + dir_.path() + "\n");
}

// Fixes the exact debug output, which follows the order of the file because it is printed before
// the path line moves.
TEST_F(DefinitionTest, DebugLinesOnTheScreen) {
  ASSERT_EQ(Read("type,\"T\"-1~\ncreator,WPNAME\npath,2\n", true), 0);
  // Literal 0 has reference -1. A missing join prints as code 0 and a blank, while a newline join
  // prints as itself and pushes the closing bracket to the next line.
  EXPECT_EQ(screen_,
            "DEf file Line: type,\"T\"-1~\n"
            "Save lit string 0: T\n"
            "  Field num -1\n"
            "  Append char is 0 ( )\n"
            "  Field num 1\n"
            "  Append char is 10 (\n"
            ")\n"
            "DEf file Line: creator,WPNAME\n"
            "litvar (WP Summ or other):  WPNAME\n"
            "  Field num 65\n"
            "  Append char is 0 ( )\n"
            "DEf file Line: path,2\n"
            "  Field num 2\n"
            "  Append char is 0 ( )\n"
            "Creator field is 1\n");
  // The same file after the swap: path and type have traded places.
  EXPECT_EQ(Fields(), (std::vector<std::string>{"path", "creator", "type"}));
}

TEST_F(DefinitionTest, TranslationTablesAreBuiltIntoTheTemporaryDirectory) {
  // The source gets a directory of its own, so the built file does not land beside it.
  ASSERT_EQ(mkdir(Path("src").c_str(), 0700), 0);
  WriteFile(Path("src/DEPT.TXT"), "\"Legal\",LAW\n\"Sales\",SAL\n");
  std::string source = Path("src/DEPT.TXT");
  ASSERT_EQ(Read(std::string(kBase) + "author,3,Y," + source + ",NOBODY\n" +
                 "revisor,4,N," + source + "\n"),
            0)
      << fault_.message << screen_;
  // The built path is the temporary directory plus the source's base name, with the extension
  // changed to RND.
  const std::string built = tdir_ + "/DEPT.RND";
  EXPECT_STREQ(def_.entries[2].table.path, built.c_str());
  EXPECT_STREQ(def_.entries[2].tableSource, source.c_str());
  EXPECT_STREQ(def_.entries[2].defaultValue, "NOBODY");
  EXPECT_STREQ(def_.entries[3].table.path, built.c_str());  // the same source twice is allowed
  // The table is built once per line that names it, even when the source is the same.
  EXPECT_EQ(screen_, "Built " + built + "\nBuilt " + built + "\n");
  EXPECT_TRUE(FileExists(built.c_str()));
  // Lower case on purpose: the lookup finds "Sales" regardless of case and writes the result over
  // the value in this buffer.
  char value[4096] = "sales";
  EXPECT_EQ(Translate(value, sizeof value, &def_.entries[2].table, def_.entries[2].defaultValue,
                      nullptr, false),
            0);
  EXPECT_STREQ(value, "SAL");
  // Under /debug the exit step keeps the files and names them.
  ClearScreen();
  // Releasing does not clear the stored paths, so the second call below can still find the files
  // and delete them.
  ReleaseDefinitionTables(&def_, true);
  EXPECT_EQ(ScreenText(), "Delete: " + built + "\nDelete: " + built + "\n");
  EXPECT_TRUE(FileExists(built.c_str()));
  ReleaseDefinitionTables(&def_, false);
  EXPECT_FALSE(FileExists(built.c_str()));
}

// Both sources would be built as CODES.RND, so the second would overwrite the table that the
// author line uses.
TEST_F(DefinitionTest, TwoTablesOfOneNameFromDifferentDirectoriesAreRefused) {
  ASSERT_EQ(mkdir(Path("a").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(Path("b").c_str(), 0700), 0);
  WriteFile(Path("a/CODES.TXT"), "\"X\",from a\n");
  WriteFile(Path("b/CODES.TXT"), "\"X\",from b\n");
  EXPECT_EQ(Read(std::string(kBase) + "author,3,N," + Path("a/CODES.TXT") + "\n" +
                 "revisor,4,N," + Path("b/CODES.TXT") + "\n"),
            13);
  EXPECT_TRUE(fault_.notice);
  EXPECT_EQ(std::string(fault_.message),
            "Translation tables " + Path("a/CODES.TXT") + " and " + Path("b/CODES.TXT") +
                " are different files with the same name.\n   Both would be built as " + tdir_ +
                "/CODES.RND.\n");
  // The first table was built and stays listed, so the exit step deletes it;
  // it still holds the first source's values.
  ASSERT_EQ(def_.count, 3);
  char value[4096] = "x";
  EXPECT_EQ(Translate(value, sizeof value, &def_.entries[2].table, "", nullptr, false), 0);
  // Shows that the refusal came before the second source was built over the first.
  EXPECT_STREQ(value, "from a");
  // One file named two ways is the same source.
  WriteFile(Path("def2.txt"), std::string(kBase) + "author,3,N," + Path("a/CODES.TXT") + "\n" +
                                  "revisor,4,N," + Path("a/../a/CODES.TXT") + "\n");
  // The next read resets def_, and with it the record of the built table, so the table is released
  // first.
  ReleaseDefinitionTables(&def_, false);
  // The two paths differ as text but lead to the same file system object, which is what the reader
  // compares.
  EXPECT_EQ(ReadPath(Path("def2.txt")), 0) << fault_.message;
}

TEST_F(DefinitionTest, TablesThatCannotBeBuiltEndWith13) {
  WriteFile(Path("UNSORTED.TXT"), "\"B\",1\n\"A\",2\n");
  EXPECT_EQ(Read(std::string(kBase) + "author,3,N," + Path("UNSORTED.TXT") + "\n"), 13);
  // The table builder reports its own errors on the screen, so the fault is marked as already
  // shown.
  EXPECT_FALSE(fault_.notice);
  EXPECT_EQ(screen_, "File " + Path("UNSORTED.TXT") + " is not sorted correctly!\n" +
                         "Prev line was: \"B\",1\nCurr line is : \"A\",2\n");
  EXPECT_EQ(def_.count, 2);
  // The failed line left no entry from which the exit step could delete this file, so it must not
  // remain after the failed build.
  EXPECT_FALSE(FileExists((tdir_ + "/UNSORTED.RND").c_str()));

  EXPECT_EQ(Read(std::string(kBase) + "author,3,N," + Path("NONE.TXT") + "\n"), 13);
  EXPECT_EQ(screen_, "Cannot open the Table input file: " + Path("NONE.TXT") + "\n");

  // A table whose built file would be its own source.
  WriteFile(Path("SELF.RND"), "\"A\",1\n");
  // The source lies in the temporary directory and already ends in RND, so source and built path
  // are the same file.
  EXPECT_EQ(Read(std::string(kBase) + "author,3,N," + Path("SELF.RND") + "\n"), 13);
  EXPECT_EQ(std::string(fault_.message), "Error in definition file for field: author.\n"
                                         "The translation table " + Path("SELF.RND") +
                                             " would be built over itself.\n");
  // The refusal comes before any building, so the source keeps its content.
  EXPECT_EQ(qltest::ReadFile(Path("SELF.RND")), "\"A\",1\n");

  // 130 characters plus "/CODES.RND", another 10, make 140, one over the limit. The length is
  // checked before any file is opened, so neither the directory nor the source has to exist.
  tdir_ = std::string(130, 'd');
  EXPECT_EQ(Read(std::string(kBase) + "author,3,N,CODES.TXT\n"), 13);
  EXPECT_EQ(std::string(fault_.message),
            "Error in definition file for field: author.\nThe translation table CODES.TXT would be "
            "built as a path longer than 139 characters.\n");
}

TEST_F(DefinitionTest, EndingTheRunWithAFault) {
  EXPECT_EQ(Read("creator,1\n"), 14);
  // The exit happens in a child process, so the screen is sent to standard error, where the
  // expected text is matched.
  EXPECT_EXIT(
      {
        qltest::ScreenOnStderr();
        EndOnDefinitionFault(fault_, StdErr);
      },
      ::testing::ExitedWithCode(14),
      "The Type field was not defined in the Definitions file.\n     Program Terminated.");
  EXPECT_EQ(Read("type,99\n"), 13);
  // Field 99 was reported during the read, so the run ends without a further message; the empty
  // pattern matches any output, and the exit code is what is checked.
  EXPECT_EXIT(EndOnDefinitionFault(fault_, StdErr), ::testing::ExitedWithCode(13), "");
}

}  // namespace
