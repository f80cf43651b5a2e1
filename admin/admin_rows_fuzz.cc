// Fuzz target: QLAdmin load, table by table: the load file's header and rows
// (ReadLoadFile) and each table's row codec (Prepare, Store, Dump) over a
// real dataset that holds the test fixtures of every table.
//
// Input: the first byte picks the table, the rest is the load file. A file
// either loads whole or is refused with the line (and the column) that is
// wrong, and then nothing is written. A load that was accepted is written in
// one batch, stores one record a row (a screen a code) and is rolled back;
// for tables whose rows replace records by key, the table's dump loads into
// the dataset it came from without changing it. A source file named by a row is replaced by a
// file of ours (nothing outside the input is read).
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "admin/commands.h"
#include "admin/load_batch.h"
#include "admin/table_codec.h"
#include "qlwin/qlwin_admin.h"

namespace {

namespace fs = std::filesystem;

struct Setup {
  std::string dir, ds, source;
  AdminContext ctx;
};
Setup* g = nullptr;

void Check(bool ok, const char* what, const std::string& detail = "") {
  if (!ok) {
    std::fprintf(stderr, "admin rows fuzz: %s: %s\n", what, detail.c_str());
    std::abort();
  }
}

fs::path SourceTree() {
  const char* env = std::getenv("QL_SOURCE_DIR");
  return env != nullptr ? fs::path(env) : fs::path(__FILE__).parent_path().parent_path();
}

int Command(int (*cmd)(const AdminArgs&), std::vector<std::string> words) {
  AdminArgs args;
  args.argv0 = "QLAdmin";
  args.strings = (SourceTree() / "data/QUILLON.CTX").string();
  args.words = std::move(words);
  return cmd(args);
}

// The dataset of the admin tests: every fixture loaded.
void MakeDataset() {
  g = new Setup;
  char tmpl[] = "/tmp/ql-fuzz-admin-XXXXXX";
  g->dir = mkdtemp(tmpl);
  g->ds = g->dir + "/d";
  g->source = g->dir + "/source.txt";
  std::ofstream(g->source) << "the text of a document\n";
  // Program output is of no use here; failures are (standard error).
  int devnull = ::open("/dev/null", O_WRONLY);
  if (devnull >= 0) ::dup2(devnull, 1);
  Check(Command(CmdCreate, {g->ds, "--code", "TESTDS"}) == 0, "create");
  Check(Command(CmdSet, {g->ds, "custom01.type=text", "custom01.validated=yes",
                         "custom02.type=number", "custom02.qualifier=1", "custom03.type=date"}) == 0,
        "set");
  fs::path fixtures = SourceTree() / "tests/admin/fixtures";
  for (const std::string& table : TableNames()) {
    std::ifstream in(fixtures / (table + ".csv"), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string csv = std::regex_replace(text.str(), std::regex("@DS@"), g->ds);
    std::string file = g->dir + "/" + table + ".csv";
    std::ofstream(file, std::ios::binary) << csv;
    Check(Command(CmdLoad, {g->ds, table, file}) == 0, "load fixture", table);
  }
  AdminArgs args;
  args.argv0 = "QLAdmin";
  args.strings = (SourceTree() / "data/QUILLON.CTX").string();
  Check(OpenForCommand(args, g->ds, &g->ctx) == 0, "open");
  std::atexit([] {
    CloseAdminDataset();
    fs::remove_all(g->dir);
  });
}

// Rows whose records replace those with the same key (so a dump loads again).
bool Replaces(const std::string& table) {
  return table != "profiles" && table != "activity";
}

int Lines(const std::string& text) {
  int n = 1;
  for (char c : text) n += c == '\n';
  return n;
}

// A refusal of ReadLoadFile: "line L, column C: ...", "line L, field F: ...",
// "line L: N fields, but ..." or "line 1: the file is empty ...".
void CheckFileError(const std::string& error, const std::string& text) {
  static const std::regex form(R"(^line ([0-9]+)(, (column|field) [\s\S]*)?: [\s\S]+)");
  std::smatch m;
  Check(std::regex_match(error, m, form), "a file refusal that names no line", error);
  int line = std::stoi(m[1].str());
  Check(line >= 1 && line <= Lines(text), "a file refusal names a line the file has not", error);
}

// A refusal of Prepare: "line L, column C: ..." with L a row's line and C a
// column of the table.
void CheckRowError(const std::string& error, const std::vector<LoadRow>& rows,
                   const TableCodec& codec) {
  static const std::regex form(R"(^line ([0-9]+), column ([^:]*): [\s\S]+)");
  std::smatch m;
  Check(std::regex_match(error, m, form), "a row refusal that names no line and column", error);
  int line = std::stoi(m[1].str());
  bool known = false;
  for (const LoadRow& r : rows) known = known || r.line == line;
  Check(known, "a row refusal names a line that holds no row", error);
  std::vector<std::string> columns = codec.Columns();
  for (const std::string& c : codec.LoadOnlyColumns()) columns.push_back(c);
  bool column = false;
  for (const std::string& c : columns) column = column || c == m[2].str();
  Check(column, "a row refusal names a column the table has not", error);
}

// The table as a load file: the header of its columns and a dump.
std::string DumpFile(TableCodec& codec) {
  std::string header, error;
  for (const std::string& c : codec.Columns()) header += (header.empty() ? "" : ",") + c;
  std::ostringstream dump;
  Check(codec.Dump(g->ctx, dump, &error) == 0, "dump", error);
  return header + "\n" + dump.str();
}

// Loads `rows` (prepared by `codec`) in a batch and checks that one record a
// row was stored; for tables whose rows replace records by key, the dump
// then loads into the dataset it came from without changing it. All of it
// is rolled back at the end.
void LoadAndUndo(const std::string& table, TableCodec& codec, const std::vector<LoadRow>& rows) {
  LoadBatch batch;
  std::string error;
  Check(batch.Begin(&error) == 0, "batch", error);
  long stored = 0;
  Check(codec.Store(g->ctx, &stored, &error) == 0, "Store refused what Prepare accepted",
        table + ": " + error);
  if (table == "screens") {
    std::set<std::string> codes;
    for (const LoadRow& r : rows) codes.insert(r.cells[0]);
    // One record a screen; codes that differ only as typed are one screen.
    Check(stored >= 1 && static_cast<size_t>(stored) <= codes.size(), "screens stored", table);
  } else {
    Check(static_cast<size_t>(stored) == rows.size(), "not one record a row", table);
  }
  if (Replaces(table)) {
    std::string first = DumpFile(codec);
    std::unique_ptr<TableCodec> again = MakeTableCodec(table);
    std::vector<LoadRow> back;
    std::istringstream in(first);
    Check(ReadLoadFile(in, *again, &back, &error) == 0, "the dump does not read back",
          table + ": " + error);
    Check(again->Prepare(g->ctx, back, &error) == 0, "the dump does not load back",
          table + ": " + error);
    Check(again->Store(g->ctx, &stored, &error) == 0, "the dump does not store back",
          table + ": " + error);
    Check(DumpFile(*again) == first, "the dump loaded into its own dataset changed it", table);
    again->RemoveCopiedFiles();
  }
  Check(batch.Abandon(), "rolling the load back");
  codec.RemoveCopiedFiles();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g == nullptr) MakeDataset();
  if (size == 0) return 0;
  const std::vector<std::string>& names = TableNames();
  const std::string& table = names[data[0] % names.size()];
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::unique_ptr<TableCodec> codec = MakeTableCodec(table);

  std::vector<LoadRow> rows;
  std::string error;
  std::istringstream in(text);
  // QL_FUZZ_VERBOSE=1 tells what became of each input (for keeping the corpus).
  static const bool verbose = std::getenv("QL_FUZZ_VERBOSE") != nullptr;
  if (ReadLoadFile(in, *codec, &rows, &error) != 0) {
    if (verbose) std::fprintf(stderr, "%s: file refused: %s\n", table.c_str(), error.c_str());
    CheckFileError(error, text);
    return 0;
  }
  size_t source = codec->Columns().size();
  for (LoadRow& r : rows)
    if (r.cells.size() > source && !r.cells[source].empty()) r.cells[source] = g->source;
  if (codec->Prepare(g->ctx, rows, &error) != 0) {
    if (verbose) std::fprintf(stderr, "%s: row refused: %s\n", table.c_str(), error.c_str());
    CheckRowError(error, rows, *codec);
    return 0;
  }
  if (verbose) std::fprintf(stderr, "%s: %zu rows load\n", table.c_str(), rows.size());
  if (rows.empty()) return 0;
  long count = EngCountRecords(kTabProfile);
  LoadAndUndo(table, *codec, rows);
  Check(EngCountRecords(kTabProfile) == count, "the rolled-back load left profiles");
  return 0;
}
