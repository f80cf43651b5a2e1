/*
 * Runs rule text and one set of values through BuildDocPathStrings, so that parsing, expansion and
 * joining are tested together, then compares the resulting strings or looks for a part of the
 * reason. Memo1234 supplies the values; a test that needs others changes its own copy, so a
 * different result comes from that change. One table covers good and bad rules, another bad
 * values, and the remaining tests cover number format, dots and high characters, the length limit
 * and the default rules.
 */
#include "qlwin/docpath_rule.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Only custom 1 and 16 hold text, the two ends of the range; a rule that uses another custom field
// is refused as empty. The views point at string literals, so they stay valid after the return.
DocPathValues Memo1234() {
  DocPathValues v;
  v.docnum = 1234;
  v.version = 2;
  v.type = "MEMO";
  v.application = "WP51";
  v.author = "JSMITH";
  v.creator = "ADMIN";
  v.environment = "WIN";
  v.custom[0] = "CLIENT7";
  v.custom[15] = "Z";
  return v;
}

// location decides how a row is checked: nullptr means the build must fail, and file is then not
// looked at.
struct BuildCase {
  const char* location_rule;
  const char* file_rule;
  const char* location;  // expected, or nullptr: refused
  const char* file;
  const char* why_part;  // part of the reason when refused
};

// In the third row 1234 / 100 is 12, padded to 0012. One reason text names empty, "." and ".."
// levels together, which is why the row with /./ looks for "..".
TEST(DocPathRule, BuildsLocationAndFileOrRefusesAsATable) {
  const BuildCase cases[] = {
      // The defaults: type and thousands; every version its own name.
      {"{type}/{docnum/1000}", "{docnum:08}.{version:03}", "/ds/MEMO/1/", "00001234.002", ""},
      {"", "{docnum}", "/ds/", "1234", ""},
      {"{TYPE}/{Docnum/100:04}", "D{docnum}V{version}", "/ds/MEMO/0012/", "D1234V2", ""},
      {"{application}/{author}", "{creator}.{environment}", "/ds/WP51/JSMITH/", "ADMIN.WIN", ""},
      {"c/{custom01}/{CUSTOM16}", "{docnum:10}", "/ds/c/CLIENT7/Z/", "0000001234", ""},
      {"a b/{type}", "x y.{version:1}", "/ds/a b/MEMO/", "x y.2", ""},
      // Rules that do not parse.
      {"{type", "{docnum}", nullptr, nullptr, "unclosed"},
      {"type}", "{docnum}", nullptr, nullptr, "without '{'"},
      {"{kind}", "{docnum}", nullptr, nullptr, "unknown field"},
      {"{custom17}", "{docnum}", nullptr, nullptr, "unknown field"},
      {"{custom00}", "{docnum}", nullptr, nullptr, "unknown field"},
      {"{type/10}", "{docnum}", nullptr, nullptr, "only docnum and version"},
      {"{docnum/0}", "{docnum}", nullptr, nullptr, "divisor"},
      {"{docnum:11}", "{docnum}", nullptr, nullptr, "width"},
      {"{docnum:}", "{docnum}", nullptr, nullptr, "width"},
      {"{docnum/10x}", "{docnum}", nullptr, nullptr, "unexpected"},
      {"/abs/{type}", "{docnum}", nullptr, nullptr, "relative"},
      {"{type}/", "{docnum}", nullptr, nullptr, "relative"},
      {"{type}", "sub/{docnum}", nullptr, nullptr, "cannot hold '/'"},
      {"{type}", "", nullptr, nullptr, "empty"},
      {"{type}\t", "{docnum}", nullptr, nullptr, "control"},
      // Levels that would leave or collapse the directory.
      {"../{type}", "{docnum}", nullptr, nullptr, "\"..\""},
      {"{type}/./x", "{docnum}", nullptr, nullptr, "\"..\""},
      {"{type}//x", "{docnum}", nullptr, nullptr, "empty"},
      {"{type}", "..", nullptr, nullptr, "not a usable name"},
      {"{type}", ".", nullptr, nullptr, "not a usable name"},
  };
  for (const BuildCase& c : cases) {
    SCOPED_TRACE(std::string(c.location_rule) + " | " + c.file_rule);
    // The start value makes a stray write visible: after a refusal both must still hold it.
    std::string loc = "unchanged", file = "unchanged", why;
    bool ok = BuildDocPathStrings("/ds", c.location_rule, c.file_rule, Memo1234(), &loc, &file,
                                  &why);
    if (c.location) {
      EXPECT_TRUE(ok) << why;
      EXPECT_EQ(loc, c.location);
      EXPECT_EQ(file, c.file);
    } else {
      EXPECT_FALSE(ok);
      // An empty why_part would be found in any reason, so a refused row needs a real one.
      EXPECT_NE(why.find(c.why_part), std::string::npos) << why;
      EXPECT_EQ(loc, "unchanged");
      EXPECT_EQ(file, "unchanged");
    }
  }
}

// Numbers are written as printf's "%0*u" writes them: zero-padded to the
// width, never cut when wider.
TEST(DocPathRule, NumbersAreZeroPaddedAndNeverCut) {
  const uint32_t numbers[] = {0, 7, 10, 999, 1234, 100000, 4294967295u};
  for (uint32_t n : numbers) {
    // Width 0 stands for a rule without :W, since {docnum:0} does not parse. With width 3, 7 gives
    // 007 and 1234 stays whole.
    for (int width = 0; width <= 10; ++width) {
      DocPathValues v = Memo1234();
      v.docnum = n;
      std::string rule = width == 0 ? "{docnum}" : "{docnum:" + std::to_string(width) + "}";
      char want[32];
      std::snprintf(want, sizeof want, "%0*u", width, n);
      std::string loc, file, why;
      ASSERT_TRUE(BuildDocPathStrings("/ds", "{type}", rule, v, &loc, &file, &why)) << why;
      EXPECT_EQ(file, want) << rule << " of " << n;
    }
  }
  std::string loc, file, why;
  // 1234 / 10000 is 0, which width 2 writes as 00: a quotient of 0 still gives a level with a
  // name.
  ASSERT_TRUE(BuildDocPathStrings("/ds", "{docnum/10000:02}", "{version:03}", Memo1234(), &loc,
                                  &file, &why)) << why;
  EXPECT_EQ(loc, "/ds/00/");
  EXPECT_EQ(file, "002");
}

struct ValueCase {
  const char* type;  // the profile's type, used by the rule {type}/{docnum}
  const char* why_part;
};

TEST(DocPathRule, RefusesFieldValuesThatWouldChangeThePath) {
  // The rule {type}/{docnum} parses in each row, so the refusal comes from expansion. Unrefused,
  // A/B would put the file one level deeper.
  const ValueCase cases[] = {
      {"", "empty"},              {"   ", "empty"},
      {"A/B", "'/'"},             {"..", "\"..\""},
      {".", "\"..\""},            {"A\nB", "control"},
      {"A\x7f", "control"},       {"/", "'/'"},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.type);
    DocPathValues v = Memo1234();
    v.type = c.type;
    std::string loc, file, why;
    EXPECT_FALSE(BuildDocPathStrings("/ds", "{type}/{docnum}", "{docnum}", v, &loc, &file, &why));
    EXPECT_NE(why.find(c.why_part), std::string::npos) << why;
  }
}

TEST(DocPathRule, ValuesThatOnlyContainDotsOrHighCharactersAreNames) {
  DocPathValues v = Memo1234();
  v.type = "A..B";
  v.author = "M\xdcLLER  ";  // Windows-1252 letter, trailing blanks dropped
  std::string loc, file, why;
  ASSERT_TRUE(BuildDocPathStrings("/ds", "{type}/{author}", "{docnum}", v, &loc, &file, &why))
      << why;
  // The \xdc escape ends at L, which is no hex digit; a letter from A to F there would be read
  // into it.
  EXPECT_EQ(loc, "/ds/A..B/M\xdcLLER/");
}

TEST(DocPathRule, NothingLongerThan68CharactersIsCut) {
  DocPathValues v = Memo1234();
  // The root leaves 7 characters for '/', the type and the closing '/', so a type of five letters
  // is the longest that fits.
  std::string root = "/" + std::string(60, 'r');  // 61 characters
  std::string loc, file, why;
  // 61 + "/MEMO/" = 67: fits; with a thousands level it does not.
  ASSERT_TRUE(BuildDocPathStrings(root, "{type}", "{docnum}", v, &loc, &file, &why)) << why;
  EXPECT_EQ(loc.size(), 67u);
  v.type = "MEMOS";  // exactly 68
  ASSERT_TRUE(BuildDocPathStrings(root, "{type}", "{docnum}", v, &loc, &file, &why)) << why;
  EXPECT_EQ(loc.size(), 68u);
  v.type = "MEMOSX";  // 69
  loc = "unchanged";
  EXPECT_FALSE(BuildDocPathStrings(root, "{type}", "{docnum}", v, &loc, &file, &why));
  EXPECT_NE(why.find("69 characters"), std::string::npos) << why;
  EXPECT_EQ(loc, "unchanged");

  std::string long_name(69, 'f');
  // The File limit counts the name alone. The type is still MEMOSX, which fits under the short
  // root /ds, so the name is the only cause.
  EXPECT_FALSE(BuildDocPathStrings("/ds", "{type}", long_name, v, &loc, &file, &why));
  EXPECT_NE(why.find("File"), std::string::npos) << why;
  EXPECT_TRUE(BuildDocPathStrings("/ds", "{type}", long_name.substr(1), v, &loc, &file, &why));
}

TEST(DocPathRule, DefaultsSeparateTypesThousandsAndVersions) {
  DocPathValues a = Memo1234(), b = Memo1234();
  std::string la, fa, lb, fb, why;
  // ASSERT_TRUE returns from the lambda only, so after a failed build the test goes on to its
  // comparisons.
  auto build = [&](const DocPathValues& v, std::string* l, std::string* f) {
    ASSERT_TRUE(BuildDocPathStrings("/ds", kDefaultLocationRule, kDefaultFileRule, v, l, f, &why))
        << why;
  };
  build(a, &la, &fa);
  b.type = "LETTER";  // a type change moves the file
  build(b, &lb, &fb);
  EXPECT_NE(la, lb);
  EXPECT_EQ(fa, fb);
  // Back to the start values, so that only the number differs from a.
  b = Memo1234();
  b.docnum = 2234;  // another thousand
  build(b, &lb, &fb);
  EXPECT_EQ(lb, "/ds/MEMO/2/");
  b = Memo1234();
  b.version = 3;  // another version: same directory, another name
  build(b, &lb, &fb);
  EXPECT_EQ(la, lb);
  EXPECT_NE(fa, fb);
}

}  // namespace
