// Fuzz target: QLAdmin load, table by table, as `QLAdmin load` runs it: the
// load file's header and rows (LoadFileReader), each table's streaming load
// (BeginLoad, LoadOne, EndLoad) in one batch, and Dump, over a real dataset
// that holds the test fixtures of every table.
//
// Input: the first byte picks the table, the rest is the load file. A file
// either loads whole or is refused with the line (and the column) that is
// wrong, and the batch then rolls back to the dataset as it was. A load that
// was accepted stores one record a row (a screen a code); for tables whose
// rows replace records by key, the table's dump then loads into the dataset
// it came from without changing it. Every load is rolled back at the end.
// A source file named by a row is replaced by a file of ours (nothing outside
// the input is read).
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
#include "admin/load_file.h"
#include "admin/load_input.h"
#include "admin/table_codec.h"
#include "fuzz/fuzz_support.h"
#include "qlwin/qlwin_admin.h"

namespace {

namespace fs = std::filesystem;

struct Setup {
  std::string dir, ds, source, file;
  AdminContext ctx;
};
Setup* g = nullptr;

void Check(bool ok, const char* what, const std::string& detail = "") {
  fuzz::Check(ok, "admin rows", what, detail);
}

fs::path SourceTree() {
  const char* env = std::getenv("QL_SOURCE_DIR");
  return env != nullptr ? fs::path(env) : fs::path(__FILE__).parent_path().parent_path();
}

AdminArgs Args(std::vector<std::string> words = {}) {
  AdminArgs args;
  args.argv0 = "QLAdmin";
  args.strings = (SourceTree() / "data/QUILLON.CTX").string();
  args.words = std::move(words);
  return args;
}

// The dataset of the admin tests: every fixture loaded.
void MakeDataset() {
  g = new Setup;
  g->dir = fuzz::ScratchDir("admin");
  g->ds = g->dir + "/d";
  g->source = g->dir + "/source.txt";
  g->file = g->dir + "/load.csv";
  std::ofstream(g->source) << "the text of a document\n";
  // Program output is of no use here; failures are (standard error).
  int devnull = ::open("/dev/null", O_WRONLY);
  if (devnull >= 0) ::dup2(devnull, 1);
  Check(CmdCreate(Args({g->ds, "--code", "TESTDS"})) == 0, "create");
  Check(CmdSet(Args({g->ds, "custom01.type=text", "custom01.validated=yes", "custom02.type=number",
                     "custom02.qualifier=1", "custom03.type=date"})) == 0,
        "set");
  fs::path fixtures = SourceTree() / "tests/admin/fixtures";
  for (const std::string& table : TableNames()) {
    std::ifstream in(fixtures / (table + ".csv"), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string csv = std::regex_replace(text.str(), std::regex("@DS@"), g->ds);
    std::ofstream(g->file, std::ios::binary | std::ios::trunc) << csv;
    Check(CmdLoad(Args({g->ds, table, g->file})) == 0, "load fixture", table);
  }
  Check(OpenForCommand(Args(), g->ds, &g->ctx) == 0, "open");
  // Closed before the engine's own exit hook runs.
  std::atexit([] { CloseAdminDataset(); });
}

// Rows whose records replace those with the same key (so a dump loads again).
bool Replaces(const std::string& table) { return table != "profiles" && table != "activity"; }

int Lines(const std::string& text) {
  int n = 1;
  for (char c : text) n += c == '\n';
  return n;
}

std::vector<std::string> AllColumns(const TableCodec& codec) {
  std::vector<std::string> columns = codec.Columns();
  for (const std::string& c : codec.LoadOnlyColumns()) columns.push_back(c);
  return columns;
}

// A refusal: "line L, column C: ..." (C a column of the table, or a header
// cell the table has not), "line L, field F: ...", "line L: N fields, but
// ..." or "line 1: the file is empty ...", with L a line of the file.
void CheckRefusal(const std::string& error, const std::string& text, const TableCodec& codec,
                  const std::vector<std::string>& header) {
  static const std::regex form(R"(^line ([0-9]+)(, (column|field) ([\s\S]*?))?: [\s\S]+)");
  std::smatch m;
  Check(std::regex_match(error, m, form), "a refusal that names no line", error);
  int line = std::stoi(m[1].str());
  Check(line >= 1 && line <= Lines(text), "a refusal names a line the file has not", error);
  if (m[3].str() != "column") return;
  bool known = false;
  for (const std::string& c : AllColumns(codec)) known = known || c == m[4].str();
  for (const std::string& c : header) known = known || error.rfind("line 1, column " + c + ": ", 0) == 0;
  Check(known, "a refusal names a column the table has not", error);
}

// The file with every source cell naming our own file; false when the file
// does not read as CSV and has a source column (it is then only read).
bool OurSources(const std::string& text, std::string* out, std::vector<std::string>* header) {
  std::istringstream in(text);
  CsvReader reader(in);
  CsvRow row;
  std::string error;
  std::ostringstream rewritten;
  int rc = reader.Next(&row, &error);
  if (rc == 1) *header = row.fields;
  size_t source = header->size();
  for (size_t i = 0; i < header->size(); ++i)
    if ((*header)[i] == "source") source = i;
  if (source == header->size()) {
    *out = text;
    return true;
  }
  while (rc == 1) {
    if (row.line > 1 && source < row.fields.size() && !row.fields[source].empty())
      row.fields[source] = g->source;
    WriteCsvRow(rewritten, row.fields);
    rc = reader.Next(&row, &error);
  }
  *out = rewritten.str();
  return rc == 0;
}

// Loads `text` into the table as QLAdmin load does, inside the open batch.
int Load(TableCodec& codec, const std::string& text, long* stored, std::string* error) {
  std::ofstream(g->file, std::ios::binary | std::ios::trunc) << text;
  LoadInput input;
  if (input.Open(g->file, error) != 0) return 200;
  LoadFileReader reader(input.Stream(), codec);
  if (reader.ReadHeader(error) != 0) return 200;
  return LoadRows(g->ctx, codec, reader, input, stored, error);
}

// The table as a load file: the header of its columns and a dump.
std::string DumpFile(TableCodec& codec) {
  std::string header, error;
  for (const std::string& c : codec.Columns()) header += (header.empty() ? "" : ",") + c;
  std::ostringstream dump;
  Check(codec.Dump(g->ctx, dump, &error) == 0, "dump", error);
  return header + "\n" + dump.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g == nullptr) MakeDataset();
  if (size == 0) return 0;
  const std::vector<std::string>& names = TableNames();
  const std::string& table = names[data[0] % names.size()];
  std::string given(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::unique_ptr<TableCodec> codec = MakeTableCodec(table);
  // QL_FUZZ_VERBOSE=1 tells what became of each input (for keeping the corpus).
  static const bool verbose = std::getenv("QL_FUZZ_VERBOSE") != nullptr;

  // The whole file read at once: its rows, or where it is malformed.
  std::string text;
  std::vector<std::string> header;
  bool loadable = OurSources(given, &text, &header);
  std::vector<LoadRow> rows;
  std::string fileError;
  std::istringstream whole(text);
  bool readable = ReadLoadFile(whole, *codec, &rows, &fileError) == 0;
  if (!readable) CheckRefusal(fileError, text, *codec, header);
  if (!loadable) return 0;

  long profiles = EngCountRecords(kTabProfile);
  LoadBatch batch;
  std::string error;
  Check(batch.Begin(&error) == 0, "batch", error);
  long stored = 0;
  int rc = Load(*codec, text, &stored, &error);
  if (verbose)
    std::fprintf(stderr, "%s: %s\n", table.c_str(),
                 rc == 0 ? (std::to_string(rows.size()) + " rows load").c_str() : error.c_str());
  if (rc != 0) {
    CheckRefusal(error, text, *codec, header);
  } else {
    Check(readable, "a file that does not read loaded", table + ": " + fileError);
    if (table == "screens") {
      std::set<std::string> codes;
      for (const LoadRow& r : rows) codes.insert(r.cells[0]);
      // One record a screen; codes that differ only as typed are one screen.
      Check(static_cast<size_t>(stored) <= codes.size() && (rows.empty() || stored >= 1),
            "screens stored", table);
    } else {
      Check(static_cast<size_t>(stored) == rows.size(), "not one record a row", table);
    }
    if (Replaces(table) && !rows.empty()) {
      std::string first = DumpFile(*codec);
      std::unique_ptr<TableCodec> again = MakeTableCodec(table);
      Check(Load(*again, first, &stored, &error) == 0, "the dump does not load back",
            table + ": " + error);
      Check(DumpFile(*again) == first, "the dump loaded into its own dataset changed it", table);
      again->RemoveCopiedFiles();
    }
  }
  Check(batch.Abandon(), "rolling the load back");
  codec->RemoveCopiedFiles();
  Check(EngCountRecords(kTabProfile) == profiles, "the rolled-back load left profiles");
  return 0;
}
