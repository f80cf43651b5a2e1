/*
 * Checks the CSV reader and writer through in-memory streams: good rows with their fields and
 * starting lines, malformed rows with their exact messages, the writer's quoting, and a write
 * followed by a read. ReadAll collects rows for the tests that expect success, while the malformed
 * cases drive the reader directly.
 */
#include "admin/csv.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

std::vector<CsvRow> ReadAll(const std::string& text, std::string* error) {
  std::istringstream in(text);
  CsvReader reader(in);
  std::vector<CsvRow> rows;
  CsvRow row;
  int rc;
  while ((rc = reader.Next(&row, error)) == 1) rows.push_back(row);
  // Rows read before a malformed one are dropped, so the failure shows up as a wrong row count in
  // the callers.
  if (rc < 0) rows.clear();
  return rows;
}

TEST(CsvReader, FieldsAndLines) {
  struct Case {
    const char* text;
    std::vector<std::vector<std::string>> rows;
    std::vector<int> lines;
  };
  const Case cases[] = {
      {"a,b,c\n", {{"a", "b", "c"}}, {1}},
      {"a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}, {1, 2}},
      {"a,,\n", {{"a", "", ""}}, {1}},
      {"\"x,y\",\"say \"\"hi\"\"\"\n", {{"x,y", "say \"hi\""}}, {1}},
      {"\"two\nlines\",z\nnext\n", {{"two\nlines", "z"}, {"next"}}, {1, 3}},
      {"h\r\n\"crlf\r\ninside\"\r\n", {{"h"}, {"crlf\ninside"}}, {1, 2}},  // a Windows file
      {"h\n\"crlf\r\ninside\"\n", {{"h"}, {"crlf\r\ninside"}}, {1, 2}},      // a dump's form
      {"no end", {{"no end"}}, {1}},
      {"\"\"\n", {{""}}, {1}},
      {" keep , blanks \n", {{" keep ", " blanks "}}, {1}},
  };
  for (const Case& c : cases) {
    std::string error;
    std::vector<CsvRow> rows = ReadAll(c.text, &error);
    ASSERT_EQ(rows.size(), c.rows.size()) << c.text << " " << error;
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].fields, c.rows[i]) << c.text;
      EXPECT_EQ(rows[i].line, c.lines[i]) << c.text;
    }
  }
}

TEST(CsvReader, MalformedRowsNameTheirLine) {
  using namespace std::string_literals;
  struct Case {
    // An s literal keeps the bytes after a NUL, where a const char* would end there.
    std::string text;  // may hold NUL bytes
    const char* error;
  };
  const Case cases[] = {
      {"a\n\"open,b\n", "line 2, field 1: the quoted field is not closed"},
      {"a,b\nx,\"q\"z\n", "line 2, field 2: text after the closing quote"},
      {"a,b\"c\n", "line 1, field 2: quote inside an unquoted field"},
      {"a,b\nx,y\0z\n"s, "line 2, field 2: a NUL byte (not a text file?)"},
      {"a\n\"q\0\"\n"s, "line 2, field 1: a NUL byte (not a text file?)"},
  };
  for (const Case& c : cases) {
    std::string error;
    std::istringstream in(c.text);
    CsvReader reader(in);
    CsvRow row;
    int rc;
    // Good rows before the bad one are passed over until Next returns something other than 1.
    while ((rc = reader.Next(&row, &error)) == 1) {
    }
    EXPECT_EQ(rc, -1) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(CsvWriter, QuotesOnlyWhatNeedsIt) {
  std::ostringstream out;
  WriteCsvRow(out, {"plain", "a,b", "say \"x\"", "two\nlines", " lead", "", "trail "});
  EXPECT_EQ(out.str(),
            "plain,\"a,b\",\"say \"\"x\"\"\",\"two\nlines\",\" lead\",,\"trail \"\n");
}

TEST(Csv, WrittenRowsReadBack) {
  const std::vector<std::string> fields = {"", ",", "\"", "\n", " x ", "a\r\nb", "plain"};
  std::ostringstream out;
  WriteCsvRow(out, fields);
  WriteCsvRow(out, {"second"});
  std::string error;
  std::vector<CsvRow> rows = ReadAll(out.str(), &error);
  ASSERT_EQ(rows.size(), 2u) << error;
  // The CRLF survives because written rows end with LF; after a first row ending in CRLF the
  // reader would turn it into a plain LF.
  EXPECT_EQ(rows[0].fields, fields);  // a CRLF inside a field too
  EXPECT_EQ(rows[1].fields, std::vector<std::string>{"second"});
}

}  // namespace
