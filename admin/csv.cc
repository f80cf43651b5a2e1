#include "admin/csv.h"

int CsvReader::Fail(int line, size_t field, const char* why, std::string* error) {
  errorLine_ = line;
  errorField_ = field;
  errorWhy_ = why;
  *error = "line " + std::to_string(line) + ", field " + std::to_string(field) + ": " + why;
  return -1;
}

int CsvReader::Next(CsvRow* row, std::string* error) {
  // The row's strings are reused from row to row (their room stays), so a
  // long file costs no allocation per field.
  std::vector<std::string>& fields = row->fields;
  size_t count = 0;
  auto field_at = [&]() -> std::string& {
    if (count == fields.size()) fields.emplace_back();
    fields[count].clear();
    return fields[count];
  };
  if (Peek() == std::char_traits<char>::eof()) {
    fields.clear();
    return 0;
  }
  row->line = line_;
  std::string* field = &field_at();
  bool quoted = false;     // the current field began with a quote
  bool afterQuote = false; // the closing quote of the current field was read
  for (;;) {
    int c = Get();
    // A NUL byte cannot be stored in a text field and would cut every later
    // message about the value short: a binary or damaged file.
    if (c == '\0') {
      fields.resize(count);
      return Fail(line_, count + 1, "a NUL byte (not a text file?)", error);
    }
    if (quoted && !afterQuote) {
      if (c == std::char_traits<char>::eof()) {
        fields.resize(count);
        return Fail(row->line, count + 1, "the quoted field is not closed", error);
      }
      if (c == '"') {
        if (Peek() == '"') {
          Get();
          *field += '"';
        } else {
          afterQuote = true;
        }
      } else if (c == '\r' && Peek() == '\n' && crlfRows_) {
        // In a file whose rows end with CRLF (written on Windows), a CRLF
        // inside a quoted field is one line end.
      } else {
        // Otherwise everything inside the quotes is the field's, a CRLF too:
        // a value that holds one dumps (LF rows) and loads back unchanged.
        *field += static_cast<char>(c);
      }
      continue;
    }
    if (c == ',' ) {
      ++count;
      field = &field_at();
      quoted = afterQuote = false;
      continue;
    }
    if (c == '\r' && Peek() == '\n') {
      if (!rowEndSeen_) crlfRows_ = true;
      continue;
    }
    if (c == '\n') rowEndSeen_ = true;
    if (c == '\n' || c == std::char_traits<char>::eof()) {
      fields.resize(++count);
      return 1;
    }
    if (afterQuote) {
      fields.resize(count);
      return Fail(line_, count + 1, "text after the closing quote", error);
    }
    if (c == '"') {
      if (field->empty()) {
        quoted = true;
        continue;
      }
      fields.resize(count);
      return Fail(line_, count + 1, "quote inside an unquoted field", error);
    }
    *field += static_cast<char>(c);
  }
}

std::string CsvField(std::string_view text) {
  bool quote = !text.empty() && (text.front() == ' ' || text.back() == ' ');
  for (char c : text)
    if (c == ',' || c == '"' || c == '\n' || c == '\r') quote = true;
  if (!quote) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

void WriteCsvRow(std::ostream& out, const std::vector<std::string>& fields) {
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) out << ',';
    out << CsvField(fields[i]);
  }
  out << '\n';
}
