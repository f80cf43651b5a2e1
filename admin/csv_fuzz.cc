// Fuzz target: QLAdmin's CSV reader and writer. The input is a CSV file.
// Every row either reads or the reader stops with the line and field that
// are wrong (a line of the file, a field of that row); rows start on the
// lines their text starts on; what was read, written again with
// WriteCsvRow, reads back field for field.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "admin/csv.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "csv fuzz: %s\n", what);
    std::abort();
  }
}

// All rows of text; false (with the reader's error position) at a malformed one.
bool ReadAll(const std::string& text, std::vector<CsvRow>* rows, int* line, size_t* field) {
  std::istringstream in(text);
  CsvReader reader(in);
  CsvRow row;
  std::string error;
  int rc;
  while ((rc = reader.Next(&row, &error)) == 1) {
    rows->push_back(row);
    Check(rows->size() < 100000, "rows without end");
  }
  if (rc < 0) {
    *line = reader.errorLine();
    *field = reader.errorField();
    Check(!error.empty() && error.compare(0, 5, "line ") == 0, "an error that names no line");
    return false;
  }
  Check(error.empty(), "an error at the end of the file");
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  int lines = 1;
  for (char c : text) lines += c == '\n';
  std::vector<CsvRow> rows;
  int errorLine = 0;
  size_t errorField = 0;
  bool ok = ReadAll(text, &rows, &errorLine, &errorField);
  int last = 0;
  for (const CsvRow& r : rows) {
    Check(r.line > last && r.line <= lines, "a row starts on a line out of order");
    Check(!r.fields.empty(), "a row without fields");
    last = r.line;
  }
  if (!ok) {
    Check(errorLine >= (rows.empty() ? 1 : rows.back().line) && errorLine <= lines,
          "the error names a line that is not the row's");
    Check(errorField >= 1, "the error names no field");
    return 0;
  }
  std::ostringstream out;
  for (const CsvRow& r : rows) WriteCsvRow(out, r.fields);
  std::vector<CsvRow> again;
  Check(ReadAll(out.str(), &again, &errorLine, &errorField), "written rows do not read back");
  Check(again.size() == rows.size(), "written rows read back as another number of rows");
  for (size_t i = 0; i < rows.size(); ++i)
    Check(again[i].fields == rows[i].fields, "a written row reads back with other fields");
  return 0;
}
