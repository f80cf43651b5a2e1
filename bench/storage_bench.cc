// Document storage against its baselines, measured in the same run:
//   - copying 10 000 small files into storage through the OAM (operation 20)
//     against `cp` (and `cp -p`, which keeps the times as the OAM does) of
//     the same files;
//   - indexing 100 000 profiles (EngIndexText) against inserting the same
//     texts into an FTS5 table with raw SQLite, and QuickSeek searches
//     (EngSearch) against the same MATCH query in raw SQLite.
// The ratios are printed at the end.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "qlwin/layout/profile.h"
#include "qlwin/qlwin.h"
#include "qlwin/qlwin_admin.h"

namespace {

namespace fs = std::filesystem;
namespace pr = layout::profile;

constexpr int kFiles = 10000;
constexpr int kProfiles = 100000;
// NameOf takes its words from here with % 12, so the list must keep twelve entries. The search
// strings below count on "alpha" and "beta" being among them.
const char* const kWords[] = {"alpha", "beta",  "gamma", "delta", "epsilon", "zeta",
                              "eta",   "theta", "iota",  "kappa", "lambda",  "mu"};

std::string g_base;      // scratch directory of the run
std::string g_root;      // storage root of the dataset
std::string g_sources;   // the 10 000 small files
// Filled by RatioReporter and read by PrintRatio. The key is the full benchmark name, with a
// suffix such as "/iterations:3" where the count is fixed.
std::map<std::string, double> g_ns;  // per-item time of each benchmark

// "f<i>.txt" (built with snprintf: GCC 12 at -O3 warns falsely on string + string).
std::string FileName(int i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "f%d.txt", i);
  return buf;
}

// Must run before the benchmarks, which read g_root and g_sources. The dataset opened here stays
// open until main closes it.
void Setup() {
  // A writable array, because mkdtemp replaces the X's in place.
  char tmpl[] = "/tmp/qlbench-XXXXXX";
  if (!mkdtemp(tmpl)) std::abort();
  g_base = tmpl;
  std::string ds = g_base + "/ds";
  if (EngCreateDataset(ds.c_str(), nullptr) != 0 ||
      EngOpenDataset(ds.c_str(), nullptr, nullptr, nullptr) != 0) {
    std::fprintf(stderr, "cannot create the bench dataset (%d)\n", EngGetLastError());
    std::abort();
  }
  g_root = fs::canonical(ds + "/storage").string();
  g_sources = g_base + "/src";
  fs::create_directories(g_sources);
  std::string data(2000, 'x');
  for (int i = 0; i < kFiles; ++i) {
    data[0] = static_cast<char>('a' + i % 26);
    // substr stops at the end of data, so sizes run from 500 to 2000 bytes: file 0 has 500, file
    // 1499 has 1999, files 1500 to 2999 have 2000, and file 3000 starts again at 500.
    std::ofstream(g_sources + "/" + FileName(i)) << data.substr(0, 500 + i % 3000);
  }
}

// --------------------------------------------------------------- copies
std::string FreshDir(const char* tag) {
  // One counter for all tags, so that no pass gets the name of a directory used before, even after
  // that one was removed.
  static int n = 0;
  char buf[32];
  std::snprintf(buf, sizeof buf, "/%s%d", tag, ++n);
  std::string d = g_root + buf;
  fs::create_directories(d);
  return d;
}

// Makes one EngCallOam call per file and times only those calls; creating and removing the target
// directory falls in the paused stretches. Three iterations count as 30 000 items.
void BM_CopyOam(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::string dst = FreshDir("oam");
    state.ResumeTiming();
    for (int i = 0; i < kFiles; ++i) {
      std::string name = FileName(i);
      CopyRequest r{g_sources.c_str(), name.c_str(), dst.c_str(), name.c_str(), 0};
      if (EngCallOam(kOamCopyIn, 0, 0, &r, nullptr, 1) != 0) state.SkipWithError("copy failed");
    }
    state.PauseTiming();
    fs::remove_all(dst);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}

void RunCp(benchmark::State& state, const char* flags) {
  for (auto _ : state) {
    state.PauseTiming();
    std::string dst = FreshDir("cp");
    // The "/." makes cp copy the contents of the source directory, not the directory itself, so
    // the files land directly in dst as they do in BM_CopyOam.
    std::string cmd = std::string("cp ") + flags + " " + g_sources + "/. " + dst + "/";
    state.ResumeTiming();
    // The time includes starting a shell and one cp process, which then copies all the files.
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("cp failed");
    state.PauseTiming();
    fs::remove_all(dst);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
void BM_CopyCp(benchmark::State& state) { RunCp(state, "-r"); }
void BM_CopyCpKeepTimes(benchmark::State& state) { RunCp(state, "-rp"); }

// --------------------------------------------------------------- index and search
std::string NameOf(int i) {
  return std::string("Document ") + kWords[i % 12] + " " + kWords[(i / 12) % 12] + " " +
         std::to_string(i);
}

// Called ahead of the timed loop, so loading is not measured. The flag keeps a second call from
// inserting the same numbers again.
void LoadProfiles() {
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  unsigned char p[pr::kSize];
  for (int i = 1; i <= kProfiles; ++i) {
    // Clears the whole record, so that fields not set below are zero and nothing is left from the
    // previous profile.
    std::memset(p, 0, sizeof p);
    layout::PutU32(p, pr::kDocNumber, static_cast<uint32_t>(i));
    layout::PutText(p, pr::kName, NameOf(i).c_str());
    layout::PutText(p, pr::kAuthor, ("USER" + std::to_string(i % 50)).c_str());
    layout::PutText(p, pr::kType, i % 2 ? "MEMO" : "LETTER");
    layout::PutText(p, pr::kApplication, "WP");
    layout::PutText(p, pr::kStatus, "I");
    layout::PutU16(p, pr::kVersionNumber, 1);
    if (EngBuildDocPath(p) != 0 || EngInsert(kTabProfile, p) != 0) std::abort();
  }
  EngCommit();
}

void BM_IndexEngine(benchmark::State& state) {
  LoadProfiles();
  for (auto _ : state) {
    for (int i = 1; i <= kProfiles; ++i)
      if (EngIndexText(1, static_cast<uint32_t>(i)) != 0) state.SkipWithError("index failed");
    // Inside the timed loop, so that the cost of the commit counts here as it does in the raw
    // benchmark.
    EngCommit();
  }
  state.SetItemsProcessed(state.iterations() * kProfiles);
}

// Opened by the first BM_IndexRawSqlite, used again by BM_SearchRawSqlite, closed by main.
sqlite3* g_raw = nullptr;

void BM_IndexRawSqlite(benchmark::State& state) {
  if (!g_raw) {
    sqlite3_open((g_base + "/raw.db").c_str(), &g_raw);
    sqlite3_exec(g_raw, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr,
                 nullptr);
    std::string cols = "name, author, type, application";
    // With the two columns added below, the table has 22 columns. The insert fills four of them;
    // the other 18 stay null.
    for (int n = 1; n <= 16; ++n) cols += ", c" + std::to_string(n);
    cols += ", comment, text";
    sqlite3_exec(g_raw, ("CREATE VIRTUAL TABLE t USING fts5(" + cols + ")").c_str(), nullptr,
                 nullptr, nullptr);
  }
  sqlite3_stmt* del = nullptr;
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(g_raw, "DELETE FROM t WHERE rowid = ?1", -1, &del, nullptr);
  sqlite3_prepare_v2(g_raw, "INSERT INTO t(rowid, name, author, type, application) "
                            "VALUES(?1, ?2, ?3, ?4, ?5)", -1, &ins, nullptr);
  for (auto _ : state) {
    sqlite3_exec(g_raw, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 1; i <= kProfiles; ++i) {
      std::string name = NameOf(i), author = "USER" + std::to_string(i % 50);
      sqlite3_bind_int(del, 1, i);
      // Finds nothing in a new table. On a repeated pass it removes the old row, whose rowid the
      // insert would otherwise collide with.
      sqlite3_step(del);
      sqlite3_reset(del);
      sqlite3_bind_int(ins, 1, i);
      // name and author die at the end of each round while the statement keeps its bindings, so
      // SQLite must copy them. The literals below live for the whole run and need no copy.
      sqlite3_bind_text(ins, 2, name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 3, author.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 4, i % 2 ? "MEMO" : "LETTER", -1, SQLITE_STATIC);
      sqlite3_bind_text(ins, 5, "WP", -1, SQLITE_STATIC);
      sqlite3_step(ins);
      sqlite3_reset(ins);
      // Commits in groups of 1000 rows, 100 groups in all. The new BEGIN keeps the next rows from
      // being committed one by one; after row 100 000 it opens an empty transaction, which the
      // COMMIT after the loop ends.
      if (i % 1000 == 0) {
        sqlite3_exec(g_raw, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_exec(g_raw, "BEGIN", nullptr, nullptr, nullptr);
      }
    }
    sqlite3_exec(g_raw, "COMMIT", nullptr, nullptr, nullptr);
  }
  sqlite3_finalize(del);
  sqlite3_finalize(ins);
  state.SetItemsProcessed(state.iterations() * kProfiles);
}

// "alpha" as the first and "beta" as the second word: 1/144 of the profiles.
constexpr const char* kQuickSeek = "(name:alpha and name:beta and not author:user7)";
// AND takes the two words in either order, so both 12 ("alpha beta") and 1 ("beta alpha") match.
// NOT takes two operands in FTS5, hence no AND before it. The tokenizer folds case and compares
// whole words: 3457, "beta alpha" by USER7, is dropped, while USER17 would not be.
constexpr const char* kRawMatch = "(name : \"alpha\" AND name : \"beta\") NOT author : \"user7\"";

// Needs the index that BM_IndexEngine builds. An empty result counts as an error, so that a search
// over an unfilled index is not timed as a fast one. Freeing the hits is part of the measured
// time.
void BM_SearchEngine(benchmark::State& state) {
  for (auto _ : state) {
    int count = 0;
    uint32_t* hits = nullptr;
    if (EngSearch(0, &count, 16300, &hits, kQuickSeek) != 0 || count == 0)
      state.SkipWithError("search failed");
    benchmark::DoNotOptimize(hits);
    EngFreeSearch(&hits);
  }
}

// Needs BM_IndexRawSqlite to have run, since that opens g_raw and fills the table. Collects the
// rowids in a vector, so that this side too delivers a list of hits.
void BM_SearchRawSqlite(benchmark::State& state) {
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(g_raw, "SELECT rowid FROM t WHERE t MATCH ?1 ORDER BY rowid LIMIT 16301", -1,
                     &q, nullptr);
  for (auto _ : state) {
    sqlite3_bind_text(q, 1, kRawMatch, -1, SQLITE_STATIC);
    std::vector<uint32_t> hits;
    while (sqlite3_step(q) == SQLITE_ROW) hits.push_back(static_cast<uint32_t>(sqlite3_column_int(q, 0)));
    // SQLite refuses to bind to a statement that has been stepped and not reset, so the next round
    // depends on this.
    sqlite3_reset(q);
    if (hits.empty()) state.SkipWithError("raw search found nothing");
    benchmark::DoNotOptimize(hits.data());
  }
  sqlite3_finalize(q);
}

// Benchmarks run in the order registered here, which puts indexing before searching. A fixed
// iteration count becomes part of the name, so changing one means changing the keys in main; the
// searches leave the count to the library.
BENCHMARK(BM_CopyOam)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CopyCp)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CopyCpKeepTimes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_IndexEngine)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_IndexRawSqlite)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SearchEngine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchRawSqlite)->Unit(benchmark::kMicrosecond);

// Keeps the real time of each run to print the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // A failed run is not stored, and its ratio is then left out. The time is per iteration in the
  // benchmark's own unit, so the two sides of a ratio must be registered with the same unit.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (!r.error_occurred) g_ns[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

// Prints nothing if either side did not run, for example because of a filter. Above 1 ours is
// slower: 300 ms against 150 ms prints 2.00x.
void PrintRatio(const char* what, const char* ours, const char* base) {
  if (!g_ns.count(ours) || !g_ns.count(base) || g_ns[base] == 0) return;
  std::printf("%-40s %6.2fx\n", what, g_ns[ours] / g_ns[base]);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Setup();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nRatios (ours / baseline, same run):\n");
  PrintRatio("OAM copy / cp -r", "BM_CopyOam/iterations:3", "BM_CopyCp/iterations:3");
  PrintRatio("OAM copy / cp -rp", "BM_CopyOam/iterations:3", "BM_CopyCpKeepTimes/iterations:3");
  PrintRatio("EngIndexText / raw FTS5 insert", "BM_IndexEngine/iterations:1",
             "BM_IndexRawSqlite/iterations:1");
  PrintRatio("EngSearch / raw FTS5 MATCH", "BM_SearchEngine", "BM_SearchRawSqlite");
  // Both databases lie under g_base, so they are closed before the directory is removed.
  EngCloseDataset();
  if (g_raw) sqlite3_close(g_raw);
  std::error_code ec;
  // With the error code a failed removal does not throw, and the run still ends normally.
  fs::remove_all(g_base, ec);
  return 0;
}
