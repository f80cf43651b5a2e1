// The engine against raw SQLite doing the same work, in the same run.
//
// One dataset of 100 000 profiles and one plain SQLite file with the same
// rows (a table keyed by document number holding the 573-byte record, an
// index on the compound number, an activity table). Each engine benchmark
// has a raw twin; at the end the ratios engine / raw are printed.
//   lookup        EngGetEqual                  vs SELECT by primary key
//   walk          EngGetNext over every profile vs one stepping SELECT
//   update        EngGetEqual + QL_update       vs SELECT, compare, UPDATE, activity INSERT
//   insert        EngInsert                     vs INSERT profile + activity INSERT
//   rewrite walk  EngGetNext + QL_update, all   vs one UPDATE of a column of all rows
// update and insert run in both commit modes: group (1000 writes a
// transaction) and operation (a transaction each).
//
// The engine shares one read transaction among its reads between commits,
// so the raw lookup twin reads inside one read transaction too (the same
// work); the row "lookup vs autocommit raw" compares with plain statements,
// each of which takes SQLite's file lock on its own.
//
// Writes leave work for the file system (write-back, checkpoints) that
// slows whatever runs next, so every benchmark starts from checkpointed,
// synced files (Settle), and by default every benchmark runs several
// times in shuffled order and each ratio uses the fastest run of each side
// (--benchmark_repetitions=N / --benchmark_enable_random_interleaving=false
// override this).
//
// With QL_BENCH_POSTGRESQL set to a connection string the engine's dataset
// lives on that PostgreSQL server (the raw twins stay on SQLite), and
// bench/pg_bench.sh sets the engine's times of both back ends side by side
// from the list of fastest times printed last.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "qlwin/layout/activity.h"
#include "qlwin/layout/profile.h"
#include "qlwin/qlwin.h"
#include "qlwin/qlwin_admin.h"

namespace {

namespace pr = layout::profile;
constexpr uint32_t kProfiles = 100000;
constexpr int kGroup = 1000;

std::string g_root;
std::string g_server;  // the PostgreSQL server of the engine's dataset, or ""
sqlite3* g_raw = nullptr;
uint32_t g_next_engine = 2000000;
uint32_t g_next_raw = 2000000;

std::vector<unsigned char> MakeProfile(uint32_t doc) {
  std::vector<unsigned char> rec(pr::kSize, 0);
  layout::PutU32(rec.data(), pr::kDocNumber, doc);
  layout::PutU32(rec.data(), pr::kCompoundNumber, doc % 97);
  layout::PutU16(rec.data(), pr::kVersionNumber, 1);
  layout::PutText(rec.data(), pr::kName, "A document name of some length");
  layout::PutText(rec.data(), pr::kType, "MEMO");
  layout::PutText(rec.data(), pr::kLocation, "/srv/ql/storage/MEMO/12");
  return rec;
}

void Exec(const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(g_raw, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "raw: %s: %s\n", sql, err);
    std::exit(1);
  }
}

sqlite3_stmt* Prepare(const char* sql) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v3(g_raw, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "raw: %s: %s\n", sql, sqlite3_errmsg(g_raw));
    std::exit(1);
  }
  return s;
}

void SetUpData() {
  char tmpl[] = "/tmp/ql-engine-bench-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) std::exit(1);
  g_root = tmpl;
  std::string ds = g_root + "/ds";
  unsigned char control[kControlSize] = {};
  int made = g_server.empty() ? EngCreateDataset(ds.c_str(), control)
                              : EngCreateServerDataset(ds.c_str(), control, g_server.c_str());
  if (made != 0 ||
      EngOpenDataset(ds.c_str(), nullptr, nullptr, nullptr) != 0) {
    std::fprintf(stderr, "cannot create the bench dataset (%d)\n", EngGetLastError());
    std::exit(1);
  }
  EngBeginBatch();
  for (uint32_t d = 1; d <= kProfiles; ++d) EngRawInsert(kTabProfile, MakeProfile(d).data());
  EngEndBatch(1);

  sqlite3_open((g_root + "/raw.db").c_str(), &g_raw);
  Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
       "CREATE TABLE raw (id INTEGER PRIMARY KEY, rec BLOB NOT NULL, k2 INTEGER NOT NULL);"
       "CREATE INDEX raw_k2 ON raw(k2);"
       "CREATE TABLE raw_activity (id INTEGER PRIMARY KEY, rec BLOB NOT NULL, k1 BLOB NOT NULL);"
       "CREATE INDEX raw_activity_k1 ON raw_activity(k1);"
       "BEGIN");
  sqlite3_stmt* ins = Prepare("INSERT INTO raw(id, rec, k2) VALUES (?1, ?2, ?3)");
  for (uint32_t d = 1; d <= kProfiles; ++d) {
    auto rec = MakeProfile(d);
    sqlite3_bind_int64(ins, 1, d);
    sqlite3_bind_blob(ins, 2, rec.data(), pr::kSize, SQLITE_TRANSIENT);
    sqlite3_bind_int64(ins, 3, d % 97);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  Exec("COMMIT");
}

void SetEngineMode(int per_operation) {
  EngCommit();
  EngSetSetting("commit", per_operation ? "operation" : "group");
}

// Before each benchmark (untimed): both databases checkpointed and the file
// system's write-back of earlier runs done, so that no run pays for the
// writes of the one before it.
void Settle() {
  EngCommit();
  if (g_server.empty()) {
    sqlite3* ds = nullptr;
    if (sqlite3_open((g_root + "/ds/dataset.db").c_str(), &ds) == SQLITE_OK)
      sqlite3_exec(ds, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_close(ds);
  }
  Exec("PRAGMA wal_checkpoint(TRUNCATE)");
  sync();
}

// ---- raw twins ---------------------------------------------------------

struct RawTxn {
  // Group mode: a transaction over kGroup operations; operation mode: one each.
  explicit RawTxn(int per_op) : per_op_(per_op) {}
  void Before() {
    if (open_ == 0) Exec("BEGIN IMMEDIATE");
  }
  void After() {
    if (per_op_ || ++open_ == kGroup) {
      Exec("COMMIT");
      open_ = 0;
    }
  }
  ~RawTxn() {
    if (open_ > 0) Exec("COMMIT");
  }
  int per_op_;
  int open_ = 0;
};

void RawActivity(sqlite3_stmt* act, uint32_t doc) {
  unsigned char a[layout::activity::kSize] = {};
  layout::PutU32(a, layout::activity::kDocNumber, doc);
  layout::PutU32(a, layout::activity::kTime, static_cast<uint32_t>(std::time(nullptr)));
  layout::PutText(a, layout::activity::kText, "Profile changed");
  unsigned char key[8];
  for (int i = 0; i < 4; ++i) key[i] = a[3 - i];
  for (int i = 0; i < 4; ++i) key[4 + i] = a[7 - i];
  sqlite3_bind_blob(act, 1, a, sizeof a, SQLITE_TRANSIENT);
  sqlite3_bind_blob(act, 2, key, sizeof key, SQLITE_TRANSIENT);
  sqlite3_step(act);
  sqlite3_reset(act);
}

// ---- benchmarks ---------------------------------------------------------

void BM_Lookup_Engine(benchmark::State& state) {
  Settle();
  std::mt19937 rng(1);
  std::vector<unsigned char> rec(pr::kSize);
  for (auto _ : state) {
    layout::PutU32(rec.data(), pr::kDocNumber, 1 + rng() % kProfiles);
    if (EngGetEqual(kTabProfile, 1, rec.data()) != 0) state.SkipWithError("lookup failed");
  }
}

// range(0) 1: inside one read transaction (as the engine reads); 0: each
// SELECT on its own (autocommit).
void BM_Lookup_Raw(benchmark::State& state) {
  Settle();
  std::mt19937 rng(1);
  std::vector<unsigned char> rec(pr::kSize);
  sqlite3_stmt* s = Prepare("SELECT id, rec FROM raw WHERE id = ?1");
  if (state.range(0)) Exec("BEGIN");
  for (auto _ : state) {
    sqlite3_bind_int64(s, 1, 1 + rng() % kProfiles);
    if (sqlite3_step(s) != SQLITE_ROW) state.SkipWithError("lookup failed");
    std::memcpy(rec.data(), sqlite3_column_blob(s, 1), pr::kSize);
    sqlite3_reset(s);
  }
  if (state.range(0)) Exec("COMMIT");
  sqlite3_finalize(s);
}

void BM_Walk_Engine(benchmark::State& state) {
  Settle();
  std::vector<unsigned char> rec(pr::kSize);
  long n = 0;
  for (auto _ : state) {
    layout::PutU32(rec.data(), pr::kDocNumber, 1);
    int rc = EngGetEqual(kTabProfile, 1, rec.data());
    n = 0;
    while (rc == 0 && layout::GetU32(rec.data(), pr::kDocNumber) <= kProfiles) {
      ++n;
      rc = EngGetNext(kTabProfile, 1, rec.data());
    }
  }
  if (n != kProfiles) state.SkipWithError("walk missed records");
}

void BM_Walk_Raw(benchmark::State& state) {
  Settle();
  std::vector<unsigned char> rec(pr::kSize);
  sqlite3_stmt* s = Prepare("SELECT id, rec FROM raw WHERE id >= 1 ORDER BY id");
  long n = 0;
  for (auto _ : state) {
    n = 0;
    while (sqlite3_step(s) == SQLITE_ROW && sqlite3_column_int64(s, 0) <= kProfiles) {
      std::memcpy(rec.data(), sqlite3_column_blob(s, 1), pr::kSize);
      ++n;
    }
    sqlite3_reset(s);
  }
  sqlite3_finalize(s);
  if (n != kProfiles) state.SkipWithError("walk missed records");
}

void BM_RewriteWalk_Engine(benchmark::State& state) {
  Settle();
  SetEngineMode(0);
  std::vector<unsigned char> rec(pr::kSize), changed(pr::kSize);
  uint16_t round = 0;
  for (auto _ : state) {
    ++round;
    layout::PutU32(rec.data(), pr::kDocNumber, 1);
    int rc = EngGetEqual(kTabProfile, 1, rec.data());
    while (rc == 0 && layout::GetU32(rec.data(), pr::kDocNumber) <= kProfiles) {
      changed = rec;
      layout::PutU16(changed.data(), pr::kReserved4, round);
      if (QL_update(kTabProfile, rec.data(), changed.data()) != 0) state.SkipWithError("update");
      rc = EngGetNext(kTabProfile, 1, rec.data());
    }
    EngCommit();
  }
}

void BM_RewriteWalk_RawUpdate(benchmark::State& state) {
  Settle();
  for (auto _ : state) Exec("UPDATE raw SET k2 = k2 + 1 WHERE id <= 100000");
}

void BM_Update_Engine(benchmark::State& state) {
  Settle();
  SetEngineMode(static_cast<int>(state.range(0)));
  std::mt19937 rng(2);
  std::vector<unsigned char> rec(pr::kSize), changed(pr::kSize);
  for (auto _ : state) {
    layout::PutU32(rec.data(), pr::kDocNumber, 1 + rng() % kProfiles);
    if (EngGetEqual(kTabProfile, 1, rec.data()) != 0) state.SkipWithError("read");
    changed = rec;
    changed[pr::kArcDir.offset] = static_cast<unsigned char>('A' + rng() % 26);
    if (QL_update(kTabProfile, rec.data(), changed.data()) != 0) state.SkipWithError("update");
  }
  EngCommit();
}

void BM_Update_Raw(benchmark::State& state) {
  Settle();
  std::mt19937 rng(2);
  std::vector<unsigned char> rec(pr::kSize), changed(pr::kSize);
  sqlite3_stmt* sel = Prepare("SELECT rec FROM raw WHERE id = ?1");
  sqlite3_stmt* upd = Prepare("UPDATE raw SET rec = ?2, k2 = ?3 WHERE id = ?1");
  sqlite3_stmt* act = Prepare("INSERT INTO raw_activity(rec, k1) VALUES (?1, ?2)");
  {
    RawTxn txn(static_cast<int>(state.range(0)));
    for (auto _ : state) {
      uint32_t doc = 1 + rng() % kProfiles;
      // The read of the caller, then the rewrite that checks the stored record.
      sqlite3_bind_int64(sel, 1, doc);
      sqlite3_step(sel);
      std::memcpy(rec.data(), sqlite3_column_blob(sel, 0), pr::kSize);
      sqlite3_reset(sel);
      changed = rec;
      changed[pr::kArcDir.offset] = static_cast<unsigned char>('A' + rng() % 26);
      txn.Before();
      sqlite3_bind_int64(sel, 1, doc);
      sqlite3_step(sel);
      bool same = std::memcmp(sqlite3_column_blob(sel, 0), rec.data(), pr::kSize) == 0;
      sqlite3_reset(sel);
      if (same) {
        sqlite3_bind_int64(upd, 1, doc);
        sqlite3_bind_blob(upd, 2, changed.data(), pr::kSize, SQLITE_TRANSIENT);
        sqlite3_bind_int64(upd, 3, doc % 97);
        sqlite3_step(upd);
        sqlite3_reset(upd);
        RawActivity(act, doc);
      }
      txn.After();
    }
  }
  sqlite3_finalize(sel);
  sqlite3_finalize(upd);
  sqlite3_finalize(act);
}

void BM_Insert_Engine(benchmark::State& state) {
  Settle();
  SetEngineMode(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto rec = MakeProfile(g_next_engine++);
    if (EngInsert(kTabProfile, rec.data()) != 0) state.SkipWithError("insert");
  }
  EngCommit();
}

void BM_Insert_Raw(benchmark::State& state) {
  Settle();
  sqlite3_stmt* ins = Prepare("INSERT INTO raw(id, rec, k2) VALUES (?1, ?2, ?3)");
  sqlite3_stmt* act = Prepare("INSERT INTO raw_activity(rec, k1) VALUES (?1, ?2)");
  {
    RawTxn txn(static_cast<int>(state.range(0)));
    for (auto _ : state) {
      uint32_t doc = g_next_raw++;
      auto rec = MakeProfile(doc);
      txn.Before();
      sqlite3_bind_int64(ins, 1, doc);
      sqlite3_bind_blob(ins, 2, rec.data(), pr::kSize, SQLITE_TRANSIENT);
      sqlite3_bind_int64(ins, 3, doc % 97);
      if (sqlite3_step(ins) != SQLITE_DONE) state.SkipWithError("insert");
      sqlite3_reset(ins);
      RawActivity(act, doc);
      txn.After();
    }
  }
  sqlite3_finalize(ins);
  sqlite3_finalize(act);
}

BENCHMARK(BM_Lookup_Engine);
BENCHMARK(BM_Lookup_Raw)->Arg(1)->Arg(0);
BENCHMARK(BM_Walk_Engine)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Walk_Raw)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RewriteWalk_Engine)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RewriteWalk_RawUpdate)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Update_Engine)->Arg(0)->Arg(1);
BENCHMARK(BM_Update_Raw)->Arg(0)->Arg(1);
BENCHMARK(BM_Insert_Engine)->Arg(0)->Arg(1);
BENCHMARK(BM_Insert_Raw)->Arg(0)->Arg(1);

// Keeps each benchmark's fastest time per iteration and prints engine / raw
// at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      // Repetitions carry the same name; the name without them is the key.
      std::string name = r.run_name.str();
      auto it = times_.find(name);
      double t = r.GetAdjustedRealTime();
      if (it == times_.end() || t < it->second) times_[name] = t;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Ratios() {
    const char* pairs[][3] = {
        {"lookup", "BM_Lookup_Engine", "BM_Lookup_Raw/1"},
        {"lookup vs autocommit raw", "BM_Lookup_Engine", "BM_Lookup_Raw/0"},
        {"walk 100000", "BM_Walk_Engine/iterations:5", "BM_Walk_Raw/iterations:5"},
        {"rewrite walk vs UPDATE", "BM_RewriteWalk_Engine/iterations:3",
         "BM_RewriteWalk_RawUpdate/iterations:3"},
        {"update, group", "BM_Update_Engine/0", "BM_Update_Raw/0"},
        {"update, per operation", "BM_Update_Engine/1", "BM_Update_Raw/1"},
        {"insert, group", "BM_Insert_Engine/0", "BM_Insert_Raw/0"},
        {"insert, per operation", "BM_Insert_Engine/1", "BM_Insert_Raw/1"},
    };
    std::printf("\nengine%s / raw SQLite (fastest run of each)\n",
                g_server.empty() ? "" : " on PostgreSQL");
    for (auto& p : pairs) {
      auto a = times_.find(p[1]), b = times_.find(p[2]);
      if (a != times_.end() && b != times_.end() && b->second > 0)
        std::printf("  %-24s %6.2fx\n", p[0], a->second / b->second);
    }
    std::printf("\nfastest time per iteration\n");
    for (auto& [name, t] : times_) std::printf("  time %s %.6g\n", name.c_str(), t);
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  // Defaults (see the top): repeated, shuffled runs; flags given win.
  std::vector<char*> args(argv, argv + argc);
  auto given = [&](const char* flag) {
    for (int i = 1; i < argc; ++i)
      if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0) return true;
    return false;
  };
  static char kRepetitions[] = "--benchmark_repetitions=3";
  static char kInterleave[] = "--benchmark_enable_random_interleaving=true";
  static char kNoAggregates[] = "--benchmark_report_aggregates_only=false";
  if (!given("--benchmark_repetitions")) args.push_back(kRepetitions);
  if (!given("--benchmark_enable_random_interleaving")) args.push_back(kInterleave);
  if (!given("--benchmark_report_aggregates_only")) args.push_back(kNoAggregates);
  int n = static_cast<int>(args.size());
  args.push_back(nullptr);
  argc = n;
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (const char* server = std::getenv("QL_BENCH_POSTGRESQL")) g_server = server;
  SetUpData();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.Ratios();
  EngShutdown(2);
  sqlite3_close(g_raw);
  std::string cmd = "rm -rf '" + g_root + "'";
  if (std::system(cmd.c_str()) != 0) return 1;
  return 0;
}
