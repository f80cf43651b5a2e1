// Fuzz target: LoadInput::ScanColumn against CsvReader. The input is a load
// file. For every file the reader takes whole, scanning any column again
// gives, row for row, the line and the text of that column that the reader
// gave (empty lines are no rows, the first row is the header); the scan may
// stop early at the visitor's word. A file the reader refuses is only
// scanned: any result, but no crash and no read outside the file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "admin/csv.h"
#include "admin/load_input.h"

namespace {

void Check(bool ok, const char* what, const std::string& detail = "") {
  if (!ok) {
    std::fprintf(stderr, "load scan fuzz: %s %s\n", what, detail.c_str());
    std::abort();
  }
}

struct Cell {
  int line;
  std::string text;
  bool operator==(const Cell& o) const { return line == o.line && text == o.text; }
};

// The file every input is written to (a plain array: it outlives the exit
// handler that removes the file).
char g_scratch[64];

const char* ScratchFile() {
  if (g_scratch[0] == '\0') {
    std::snprintf(g_scratch, sizeof g_scratch, "/tmp/ql-fuzz-scan-XXXXXX");
    int fd = mkstemp(g_scratch);
    if (fd >= 0) close(fd);
    std::atexit([] { unlink(g_scratch); });
  }
  return g_scratch;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string file = ScratchFile();
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
  LoadInput input;
  std::string error;
  Check(input.Open(file, &error) == 0, "open", error);

  // What the reader gives (header skipped, empty lines left out).
  std::istringstream in(text);
  CsvReader reader(in);
  CsvRow row;
  std::vector<CsvRow> rows;
  bool whole = true, first = true;
  int rc;
  while ((rc = reader.Next(&row, &error)) == 1) {
    if (first) {
      first = false;
      continue;
    }
    if (row.fields.size() == 1 && row.fields[0].empty()) continue;
    rows.push_back(row);
  }
  if (rc < 0) whole = false;
  size_t widest = 1;
  for (const CsvRow& r : rows) widest = std::max(widest, r.fields.size());

  for (size_t column = 0; column <= widest && column < 8; ++column) {
    std::vector<Cell> scanned;
    input.ScanColumn(column, [&](int line, std::string_view value) {
      scanned.push_back({line, std::string(value)});
      return scanned.size() < 100000;
    });
    if (!whole) continue;
    std::vector<Cell> expected;
    for (const CsvRow& r : rows)
      expected.push_back({r.line, column < r.fields.size() ? r.fields[column] : std::string()});
    Check(scanned.size() == expected.size(), "row count",
          std::to_string(scanned.size()) + " vs " + std::to_string(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i)
      Check(scanned[i] == expected[i], "row",
            std::to_string(i) + ": line " + std::to_string(scanned[i].line) + " '" +
                scanned[i].text + "' vs line " + std::to_string(expected[i].line) + " '" +
                expected[i].text + "'");
    // Stopping early stops.
    int visits = 0;
    input.ScanColumn(column, [&](int, std::string_view) { return ++visits < 2; });
    Check(visits == std::min<int>(2, static_cast<int>(expected.size())), "stop");
  }
  return 0;
}
