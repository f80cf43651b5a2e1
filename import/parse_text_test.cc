// ParseText and NextField as tables of lines and what they give.
#include "import/parse_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "import/import_test_support.h"

namespace {

using importtest::ScreenText;

// Every field NextField takes from the line until it reports a missing
// one, and the results in order.
struct Split {
  std::vector<std::string> fields;
  std::vector<int> results;
};

Split SplitAll(const std::string& text, int sep, int delim, std::size_t count) {
  Split s;
  std::vector<char> line(text.begin(), text.end());
  line.push_back('\0');
  char* cursor = line.data();
  for (std::size_t i = 0; i < count; ++i) {
    char* field = nullptr;
    int rc = NextField(&cursor, &field, sep, delim);
    s.fields.push_back(field);
    s.results.push_back(rc);
  }
  return s;
}

struct FieldCase {
  const char* what;
  const char* line;
  int sep, delim;
  std::vector<std::string> fields;
  std::vector<int> results;
};

TEST(NextField, FieldsAndResults) {
  const FieldCase cases[] = {
      {"comma inside quotes", "\"a,b\",c", ',', '"', {"a,b", "c"}, {0, 0}},
      {"ends after a separator", "a,", ',', '"', {"a"}, {0}},
      {"two separators in a row", "a,,b", ',', '"', {"a", "", "b"}, {0, 0, 0}},
      {"leading blanks dropped, trailing kept", "  a  ,  b", ',', '"', {"a  ", "b"}, {0, 0}},
      {"blanks inside quotes kept", "\"  a  \" , b", ',', '"', {"  a  ", "b"}, {0, 0}},
      {"unclosed quote runs to the end", "\"abc,def", ',', '"', {"abc,def"}, {100}},
      {"quote, comma, word, later quote: text", "\"a\", b \"c\"", ',', '"', {"a\", b \"c"}, {0}},
      {"quote, comma, digit: closes", "\"a\", 5", ',', '"', {"a", "5"}, {0, 0}},
      {"quote, comma, quote: closes", "\"a\",\"b\"", ',', '"', {"a", "b"}, {0, 0}},
      {"quote, comma, no quote left: closes", "\"a\"  ,b c", ',', '"', {"a", "b c"}, {0, 0}},
      {"quote then text: not closing", "\"a\" x,b", ',', '"', {"a\" x,b"}, {100}},
      {"doubled quote is text", "\"a\"\"b\"", ',', '"', {"a\"\"b"}, {0}},
      {"no delimiter: a quote is text", "\"a\",b", ',', 0, {"\"a\"", "b"}, {0, 0}},
      {"blank delimiter: no quoting", "\"a\",b", ',', ' ', {"\"a\"", "b"}, {0, 0}},
      {"separator 0 means comma", "a,b", 0, '"', {"a", "b"}, {0, 0}},
      {"blank separator means comma", "a b,c", ' ', '"', {"a b", "c"}, {0, 0}},
      {"tab separator", "a\tb c\t\"d\"", '\t', '"', {"a", "b c", "d"}, {0, 0, 0}},
      {"empty fields between tabs", "a\t\t b \t", '\t', '"', {"a", "", "b ", ""}, {0, 0, 0, 100}},
      {"empty line", "", ',', '"', {}, {}},
      {"blanks only", "   ", ',', '"', {}, {}},
      {"quoted empty field", "\"\",x", ',', '"', {"", "x"}, {0, 0}},
      {"lone quote", "\"", ',', '"', {""}, {100}},
      {"closing quote before blanks at the end", "\"a b\"  ", ',', '"', {"a b"}, {0}},
  };
  for (const FieldCase& c : cases) {
    Split s = SplitAll(c.line, c.sep, c.delim, c.fields.size() + 1);
    std::vector<std::string> fields = c.fields;
    std::vector<int> results = c.results;
    fields.push_back("");  // and then nothing is left
    results.push_back(100);
    EXPECT_EQ(s.fields, fields) << c.what;
    EXPECT_EQ(s.results, results) << c.what;
  }
}

TEST(NextField, AFieldPastTheEndIsEmptyAndMissing) {
  char line[] = "a";
  char* cursor = line;
  char* field = nullptr;
  EXPECT_EQ(NextField(&cursor, &field, ',', '"'), 0);
  EXPECT_STREQ(field, "a");
  EXPECT_EQ(NextField(&cursor, &field, ',', '"'), 100);
  EXPECT_STREQ(field, "");
  EXPECT_EQ(NextField(&cursor, &field, ',', '"'), 100);
}

TEST(ParseText, DefinitionLinesWithTheirSixCodes) {
  char whole[4096], name[81], code[4096], flag[81], table[140], deflt[81];
  auto parse = [&](const char* line) {
    return ParseText(kParseFromText, line, ',', 0, "RSSSSS",
                     {ParseOut::Text(whole), ParseOut::Text(name), ParseOut::Text(code),
                      ParseOut::Text(flag), ParseOut::Text(table), ParseOut::Text(deflt)});
  };
  EXPECT_EQ(parse("author, \"DEPT \"-3 ,y,dept.txt,NOBODY"), 0);
  EXPECT_STREQ(whole, "author, \"DEPT \"-3 ,y,dept.txt,NOBODY");  // R before any cut
  EXPECT_STREQ(name, "author");
  EXPECT_STREQ(code, "\"DEPT \"-3 ");
  EXPECT_STREQ(flag, "y");
  EXPECT_STREQ(table, "dept.txt");
  EXPECT_STREQ(deflt, "NOBODY");
  EXPECT_EQ(parse("name,1+2"), 100);  // table and default absent
  EXPECT_STREQ(code, "1+2");
  EXPECT_STREQ(table, "");
  EXPECT_STREQ(deflt, "");
}

TEST(ParseText, CodesWidthsAndOutputs) {
  char s[16], u[16], r[32], tiny[4];
  int16_t i = 7;
  int32_t l = 7;
  EXPECT_EQ(ParseText(kParseFromText, " -12x, 99999999999,abc,d,e", ',', '"', "ILSSR",
                      {ParseOut::Int(&i), ParseOut::Long(&l), ParseOut::Text(s),
                       ParseOut::Text(u), ParseOut::Text(r)}),
            0);
  EXPECT_EQ(i, -12);
  EXPECT_EQ(l, INT32_MAX);  // held to the 32-bit range
  EXPECT_STREQ(s, "abc");
  EXPECT_STREQ(u, "d");
  EXPECT_STREQ(r, "e");  // the rest of the line from the cursor
  // Widths: 5S stores 4 characters; *U takes its width first; lower-case
  // letters are codes too; a text is cut to its output in any case.
  EXPECT_EQ(ParseText(kParseFromText, "abcdefgh,\xc3\xa9t\xc3\xa9 x,longer text", ',', '"', "5s*uS",
                      {ParseOut::Text(s), ParseOut::Width(5), ParseOut::Text(u),
                       ParseOut::Text(tiny)}),
            0);
  EXPECT_STREQ(s, "abcd");
  EXPECT_STREQ(u, "\xc3\x89T");  // 4 bytes, cut at a character boundary, upper-cased
  EXPECT_STREQ(tiny, "lon");
  // A width does not apply to I and L; a field that is no number gives 0.
  EXPECT_EQ(ParseText(kParseFromText, "12345,x", ',', '"', "2I3L", {ParseOut::Int(&i), ParseOut::Long(&l)}), 0);
  EXPECT_EQ(i, 12345);
  EXPECT_EQ(l, 0);
}

TEST(ParseText, MissingFieldsStillStoreEveryOutput) {
  char a[8] = "old", b[8] = "old", c[8] = "old";
  EXPECT_EQ(ParseText(kParseFromText, "x", ',', '"', "SSS",
                      {ParseOut::Text(a), ParseOut::Text(b), ParseOut::Text(c)}),
            100);
  EXPECT_STREQ(a, "x");
  EXPECT_STREQ(b, "");
  EXPECT_STREQ(c, "");
  // A record with one field, as a translation record without its value.
  EXPECT_EQ(ParseText(kParseFromText, "\"KEY\"", ',', '"', ".S", {ParseOut::Text(a)}), 100);
  EXPECT_EQ(ParseText(kParseFromText, "\"KEY\",VALUE,more", ',', '"', ".S", {ParseOut::Text(a)}), 0);
  EXPECT_STREQ(a, "VALUE");
}

TEST(ParseText, BadModesCodesAndOutputsAreReported) {
  char a[8] = "", b[8] = "";
  ClearScreen();
  EXPECT_EQ(ParseText(0, "a", ',', '"', "S", {ParseOut::Text(a)}), 2);
  EXPECT_EQ(ParseText(4, "a", ',', '"', "S", {ParseOut::Text(a)}), 2);
  EXPECT_EQ(ParseText(kParseFromFile, static_cast<std::FILE*>(nullptr), ',', '"', "S", {ParseOut::Text(a)}), 2);
  EXPECT_EQ(ScreenText(), "Invalid flag value to ParseText()\n"
                          "Invalid flag value to ParseText()\n"
                          "Invalid flag value to ParseText()\n");
  // An unknown letter loses its field; the next code takes the next one.
  ClearScreen();
  EXPECT_EQ(ParseText(kParseFromText, "a,b", ',', '"', "QS", {ParseOut::Text(a)}), 0);
  EXPECT_STREQ(a, "b");
  // An output of the wrong kind is not written to; it is left for the next
  // code that fits it.
  int16_t n = 5;
  EXPECT_EQ(ParseText(kParseFromText, "a,b,7", ',', '"', "ISI", {ParseOut::Text(b), ParseOut::Int(&n)}), 0);
  EXPECT_EQ(n, 7);
  EXPECT_STREQ(b, "b");
  EXPECT_EQ(ScreenText(), "ParseText():  Invalid code Q\n"
                          "ParseText():  No output for code I\n");
}

TEST(ParseText, FromAFileLineByLineUntilTheEnd) {
  qltest::ScratchDir dir;
  std::string path = dir / "in.txt";
  qltest::WriteFile(path, "one,1\r\ntwo,2\nthree");
  std::FILE* f = std::fopen(path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char s[16], t[16];
  std::vector<std::string> got;
  int rc;
  while ((rc = ParseText(kParseFromFile, f, ',', '"', "SS", {ParseOut::Text(s), ParseOut::Text(t)})) != 1) {
    got.push_back(std::string(s) + "|" + t + "|" + std::to_string(rc));
  }
  std::fclose(f);
  EXPECT_EQ(got, (std::vector<std::string>{"one|1|0", "two|2|0", "three||100"}));
  EXPECT_STREQ(s, "three");  // the end of the file touches no output
}

TEST(ParseText, AStringLongerThanTheLineBufferIsCut) {
  std::string big(5000, 'x');
  static char out[8192];
  EXPECT_EQ(ParseText(kParseFromText, big.c_str(), ',', '"', "S", {ParseOut::Text(out, sizeof out)}), 0);
  EXPECT_EQ(std::string(out), std::string(4095, 'x'));
}

}  // namespace
