// CSV files as QLAdmin reads and writes them (RFC 4180): fields separated by
// commas, a field in double quotes may hold commas, quotes (doubled) and line
// ends. Rows end with LF or CRLF; written rows end with LF. The reader keeps
// the line number each row starts on, so errors can name it.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

struct CsvRow {
  std::vector<std::string> fields;
  int line = 0;  // line of the file on which the row starts (1-based)
};

class CsvReader {
 public:
  explicit CsvReader(std::istream& in) : in_(in) {}

  // Reads the next row into *row. Returns 1 when a row was read, 0 at the end
  // of the file, -1 for a malformed row (*error then says where and why; the
  // reader should not be used further). A line end inside a quoted field is
  // kept as it is (LF or CRLF), so a value dumps and loads back unchanged;
  // in a file whose first row ends with CRLF (written on Windows) a CRLF
  // inside a quoted field is read as "\n".
  int Next(CsvRow* row, std::string* error);

  // Where the last malformed row went wrong: its line, the field (1-based)
  // and why, for callers that name fields by a header.
  int errorLine() const { return errorLine_; }
  size_t errorField() const { return errorField_; }
  const std::string& errorWhy() const { return errorWhy_; }

 private:
  int Fail(int line, size_t field, const char* why, std::string* error);
  // Straight from the stream's buffer (istream::get() builds a sentry for
  // every character, which costs more than the rest of the parse); inline:
  // they run for every character of a load.
  int Get() {
    std::streambuf* b = in_.rdbuf();
    int c = b != nullptr ? b->sbumpc() : std::char_traits<char>::eof();
    if (c == '\n') ++line_;
    return c;
  }
  int Peek() {
    std::streambuf* b = in_.rdbuf();
    return b != nullptr ? b->sgetc() : std::char_traits<char>::eof();
  }
  std::istream& in_;
  int line_ = 1;
  bool rowEndSeen_ = false;  // the first row end outside quotes was read
  bool crlfRows_ = false;    // ... and it was a CRLF
  int errorLine_ = 0;
  size_t errorField_ = 0;
  std::string errorWhy_;
};

// The field as it is written: quoted when it holds a comma, a quote, a line
// end or a leading or trailing blank (so blanks stay visible), else as is.
std::string CsvField(std::string_view text);

// One row of fields, comma-separated, ending with "\n".
void WriteCsvRow(std::ostream& out, const std::vector<std::string>& fields);
