#include "qlwin/search_parse.h"

#include <gtest/gtest.h>

namespace {

struct ParseCase {
  const char* text;
  const char* match;  // expected FTS5 query
  bool complement;
};

TEST(QuickSeekParse, BuildsTheQueryFromTheParseTree) {
  const ParseCase cases[] = {
      {"(smith)", "\"smith\"", false},
      {"smith", "\"smith\"", false},
      {"(smith and jones)", "(\"smith\" AND \"jones\")", false},
      {"(smith jones)", "(\"smith\" AND \"jones\")", false},
      {"(smith or jones)", "(\"smith\" OR \"jones\")", false},
      {"(SMITH OR Jones AnD x)", "(\"SMITH\" OR (\"Jones\" AND \"x\"))", false},
      // Precedence: not > and > or; parentheses override.
      {"(a or b and c)", "(\"a\" OR (\"b\" AND \"c\"))", false},
      {"(a and b or c)", "((\"a\" AND \"b\") OR \"c\")", false},
      {"((a or b) and c)", "((\"a\" OR \"b\") AND \"c\")", false},
      {"(a and not b)", "(\"a\" NOT \"b\")", false},
      {"(not b and a)", "(\"a\" NOT \"b\")", false},
      {"(not a and b or c)", "((\"b\" NOT \"a\") OR \"c\")", false},
      {"(a and (b or (c and not d)))", "(\"a\" AND (\"b\" OR (\"c\" NOT \"d\")))", false},
      // A lone not: the complement of what FTS5 can find.
      {"(not a)", "\"a\"", true},
      {"(not not a)", "\"a\"", false},
      {"(not a and not b)", "(\"a\" OR \"b\")", true},
      {"(not a or not b)", "(\"a\" AND \"b\")", true},
      {"(a or not b)", "(\"b\" NOT \"a\")", true},
      {"(not a or b)", "(\"a\" NOT \"b\")", true},
      // Phrases and fields.
      {"(\"annual report\")", "\"annual report\"", false},
      {"(name:budget)", "name : \"budget\"", false},
      {"(NAME:budget Author:smith)", "(name : \"budget\" AND author : \"smith\")", false},
      {"(comment:\"late fee\" or text:invoice)",
       "(comment : \"late fee\" OR text : \"invoice\")", false},
      {"(custom01:abc CUSTOM16:z type:memo application:wp)",
       "(custom01 : \"abc\" AND custom16 : \"z\" AND type : \"memo\" AND application : \"wp\")",
       false},
      // A chain of one operator is one group; NOT chains only to the left.
      {"(a or b or (c or d))", "(\"a\" OR \"b\" OR \"c\" OR \"d\")", false},
      {"(a and not b and not c)", "(\"a\" NOT \"b\" NOT \"c\")", false},
      {"(a and not (b and not c))", "(\"a\" NOT (\"b\" NOT \"c\"))", false},
      {"(smi*)", "\"smi\" *", false},
      {"(name:smi*)", "name : \"smi\" *", false},
      // Keywords as words when quoted, and in any case as operators.
      {"(\"and\" or \"NOT\")", "(\"and\" OR \"NOT\")", false},
      {"(word\"phrase two\")", "(\"word\" AND \"phrase two\")", false},
      // Windows-1252 text reaches FTS5 as UTF-8.
      {"(M\xfcller)", "\"M\xc3\xbcller\"", false},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.text);
    QuickSeekQuery q;
    std::string why;
    ASSERT_TRUE(ParseQuickSeek(c.text, &q, &why)) << why;
    EXPECT_EQ(q.match, c.match);
    EXPECT_EQ(q.complement, c.complement);
  }
}

TEST(QuickSeekParse, QuotesAndSqlLookingTextStayInsideOneString) {
  const ParseCase cases[] = {
      // An FTS5 operator or column filter typed as a word is only a word.
      {"(NEAR)", "\"NEAR\"", false},
      {"(a*b)", "\"a*b\"", false},
      {"(^start)", "\"^start\"", false},
      {"({name}x)", "\"{name}x\"", false},
      {"(x+y)", "\"x+y\"", false},
      // SQL text: quotes, semicolons and comments are data.
      {"(o'brien)", "\"o'brien\"", false},
      {"(\"a'b\" or c;--)", "(\"a'b\" OR \"c;--\")", false},
      {"(x'; DROP TABLE doc_text; --)",
       "(\"x';\" AND \"DROP\" AND \"TABLE\" AND \"doc_text;\" AND \"--\")", false},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.text);
    QuickSeekQuery q;
    std::string why;
    ASSERT_TRUE(ParseQuickSeek(c.text, &q, &why)) << why;
    EXPECT_EQ(q.match, c.match);
    EXPECT_FALSE(q.complement);
  }
}

TEST(QuickSeekParse, SqlTextInsideAPhraseIsOneQuotedString) {
  QuickSeekQuery q;
  std::string why;
  ASSERT_TRUE(ParseQuickSeek("(\"x'); DROP TABLE doc_text; --\")", &q, &why)) << why;
  EXPECT_EQ(q.match, "\"x'); DROP TABLE doc_text; --\"");
  ASSERT_TRUE(ParseQuickSeek("(name:\"a \"\" b\")", &q, &why)) << why;
  // Two phrases: "a " and " b" joined by and; no quote survives unescaped.
  EXPECT_EQ(q.match, "(name : \"a \" AND \" b\")");
}

TEST(QuickSeekParse, MalformedStringsAreRefused) {
  const char* cases[] = {
      "",          "   ",        "()",          "(smith",      "smith)",
      "((a)",      "(a))",       "(and)",       "(a and)",     "(or b)",
      "(a or)",    "(not)",      "(a not)",     "(a and or b)", "(\"open)",
      "(\"\")",    "(\"  \")",   "(name:)",     "(name: x)",   "(title:x)",
      "(:x)",      "(*)",        "(a ( ) b)",   "(a) )",
      "(x'); DROP TABLE doc_text; --)",  // the ')' closes early: extra ')' at the end
      "(name:x\\\")",                   // a lone quote opens a phrase that never ends
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    QuickSeekQuery q;
    std::string why;
    EXPECT_FALSE(ParseQuickSeek(text, &q, &why));
    EXPECT_FALSE(why.empty());
  }
}

TEST(QuickSeekParse, DeepNestingIsRefusedNotOverflowed) {
  std::string deep(10000, '(');
  deep += "a" + std::string(10000, ')');
  QuickSeekQuery q;
  std::string why;
  EXPECT_FALSE(ParseQuickSeek(deep, &q, &why));
  EXPECT_NE(why.find("deeply"), std::string::npos);
  std::string nots;
  for (int i = 0; i < 5000; ++i) nots += "not ";
  EXPECT_FALSE(ParseQuickSeek("(" + nots + "a)", &q, &why));
  std::string ok(60, '(');
  ok += "a" + std::string(60, ')');
  EXPECT_TRUE(ParseQuickSeek(ok, &q, &why)) << why;
}

// FTS5's own parser refuses a query nested about 32 deep: chains of one
// operator stay one group however long, and a query that would still nest
// deeper than 30 (operators that alternate, or parentheses in parentheses)
// is refused by the parser with its own reason.
TEST(QuickSeekParse, LongChainsStayFlatAndTooDeepQueriesAreRefused) {
  QuickSeekQuery q;
  std::string why;
  std::string words;
  for (int i = 0; i < 500; ++i) words += "w" + std::to_string(i) + " ";
  ASSERT_TRUE(ParseQuickSeek(words, &q, &why)) << why;
  EXPECT_EQ(q.match.find("(("), std::string::npos);
  std::string alternating = "not a";
  for (int i = 0; i < 40; ++i) alternating += i % 2 ? " or not x" : " or y";
  EXPECT_FALSE(ParseQuickSeek(alternating, &q, &why));
  EXPECT_EQ(why, "the search string is nested too deeply");
  std::string nested = "a";
  for (int i = 0; i < 40; ++i) nested = (i % 2 ? "b and (" : "c or (") + nested + ")";
  EXPECT_FALSE(ParseQuickSeek(nested, &q, &why));
  EXPECT_EQ(why, "the search string is nested too deeply");
}

}  // namespace
