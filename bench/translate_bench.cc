// Translation tables: 1 000 000 values translated through a table of
// 100 000 lines.
//
// Speed: Translate on the built table file (on disk, halving, the file kept
// open for the run), and the described form that opens and closes the file
// for every lookup (TableLookup), against the upper bound for a table held
// in memory: std::lower_bound over the same lines, sorted, with the same
// key comparison and the same value extraction. Compare the times (or
// items_per_second) of the three in the same run.
//
// Memory: a child process per table size (10 000, 100 000, 1 000 000 lines)
// translates 200 000 values and reports its peak resident size, once on
// disk and once with the lines held in memory; the on-disk figure must not
// grow with the table.
//
// QL_BENCH_VALUES (environment) replaces the 1 000 000 values, for quick runs.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "import/parse_text.h"
#include "import/translation_table.h"
#include "lib/engine/file_handles.h"

namespace {

namespace fs = std::filesystem;

std::string g_root;
long g_values = 1000000;
constexpr long kLines = 100000;

std::string Key(long i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "DEPT%07ld", i * 3);  // every third number: misses in between
  return buf;
}

std::string SourcePath(long lines) { return g_root + "/T" + std::to_string(lines) + ".TXT"; }
std::string BuiltPath(long lines) { return g_root + "/T" + std::to_string(lines) + ".RND"; }

// A sorted source of `lines` lines: "DEPTnnnnnnn","Value n of the table".
void WriteSource(long lines) {
  std::FILE* f = std::fopen(SourcePath(lines).c_str(), "w");
  for (long i = 0; i < lines; ++i)
    std::fprintf(f, "\"%s\",\"Value %ld of the table\"\n", Key(i).c_str(), i);
  std::fclose(f);
  RequestHandle();
  RequestHandle();
  if (BuildTable(SourcePath(lines).c_str(), BuiltPath(lines).c_str(), nullptr) != 0) {
    std::fprintf(stderr, "build failed\n");
    std::exit(1);
  }
  ReleaseHandle();
  ReleaseHandle();
}

// The values to translate: nine in ten are in the table.
std::vector<std::string> Values(long count, long lines) {
  std::mt19937 rng(42);
  std::vector<std::string> v;
  v.reserve(count);
  for (long i = 0; i < count; ++i) {
    long n = static_cast<long>(rng() % static_cast<unsigned>(lines));
    v.push_back(i % 10 == 9 ? Key(n) + "X" : Key(n));
  }
  return v;
}

unsigned char Fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// The table held in memory: its lines sorted, searched with lower_bound by
// the same comparison the file search uses (the key against as many of a
// line's first characters as it has).
struct MemoryTable {
  std::vector<std::string> lines;
  explicit MemoryTable(long n) {
    std::FILE* f = std::fopen(SourcePath(n).c_str(), "r");
    char line[kTextLineSize];
    while (ReadTextLine(f, line, sizeof line) >= 0) lines.emplace_back(line);
    std::fclose(f);
  }
  static int Compare(const std::string& line, const std::string& key) {
    for (std::size_t i = 0; i < key.size(); ++i) {
      unsigned char x = i < line.size() ? Fold(static_cast<unsigned char>(line[i])) : 0;
      unsigned char y = Fold(static_cast<unsigned char>(key[i]));
      if (x != y) return x < y ? -1 : 1;
    }
    return 0;
  }
  const std::string* Find(const std::string& key) const {
    auto it = std::lower_bound(lines.begin(), lines.end(), key,
                               [](const std::string& l, const std::string& k) { return Compare(l, k) < 0; });
    return it != lines.end() && Compare(*it, key) == 0 ? &*it : nullptr;
  }
};

// What Translate does with a record found: its second field, else the default.
bool Extract(const char* record, char* value, std::size_t capacity) {
  if (record == nullptr) {
    std::snprintf(value, capacity, "%s", "DEFAULT");
    return false;
  }
  ParseText(kParseFromText, record, ',', '"', ".S", {ParseOut::Text(value, capacity)});
  return true;
}

void BM_InMemoryLowerBound(benchmark::State& state) {
  MemoryTable table(kLines);
  std::vector<std::string> values = Values(g_values, kLines);
  for (auto _ : state) {
    long found = 0;
    char value[kTextLineSize];
    for (const std::string& v : values) {
      const std::string* line = table.Find("\"" + v + "\"");
      found += Extract(line != nullptr ? line->c_str() : nullptr, value, sizeof value);
    }
    benchmark::DoNotOptimize(found);
    state.counters["found"] = static_cast<double>(found);
  }
  state.SetItemsProcessed(state.iterations() * g_values);
}

void BM_TranslateOnDisk(benchmark::State& state) {
  std::vector<std::string> values = Values(g_values, kLines);
  TranslationTable table;
  std::snprintf(table.path, sizeof table.path, "%s", BuiltPath(kLines).c_str());
  for (auto _ : state) {
    long found = 0;
    char value[kTextLineSize];
    for (const std::string& v : values) {
      std::snprintf(value, sizeof value, "%s", v.c_str());
      Translate(value, sizeof value, &table, "DEFAULT", nullptr, false);
      found += value[0] == 'V';
    }
    benchmark::DoNotOptimize(found);
    state.counters["found"] = static_cast<double>(found);
  }
  CloseTable(&table);
  state.SetItemsProcessed(state.iterations() * g_values);
}

void BM_TableLookupOpenPerValue(benchmark::State& state) {
  std::vector<std::string> values = Values(g_values, kLines);
  const std::string path = BuiltPath(kLines);
  for (auto _ : state) {
    long found = 0;
    char value[kTextLineSize];
    for (const std::string& v : values)
      found += Extract(TableLookup(path.c_str(), nullptr, ("\"" + v + "\"").c_str()), value, sizeof value);
    benchmark::DoNotOptimize(found);
    state.counters["found"] = static_cast<double>(found);
  }
  state.SetItemsProcessed(state.iterations() * g_values);
}

long PeakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// The child's part: 200 000 translations through a table of `lines` lines,
// on disk or in memory; prints the peak resident size.
int ChildMain(long lines, bool memory) {
  std::vector<std::string> values = Values(200000, lines);
  long found = 0;
  char value[kTextLineSize];
  if (memory) {
    MemoryTable table(lines);
    for (const std::string& v : values) {
      const std::string* line = table.Find("\"" + v + "\"");
      found += Extract(line != nullptr ? line->c_str() : nullptr, value, sizeof value);
    }
  } else {
    TranslationTable table;
    std::snprintf(table.path, sizeof table.path, "%s", BuiltPath(lines).c_str());
    for (const std::string& v : values) {
      std::snprintf(value, sizeof value, "%s", v.c_str());
      Translate(value, sizeof value, &table, "DEFAULT", nullptr, false);
      found += value[0] == 'V';
    }
    CloseTable(&table);
  }
  std::printf("%ld %ld\n", PeakKb(), found);
  std::fflush(stdout);
  _exit(0);
}

long ChildPeakKb(long lines, bool memory) {
  int fds[2];
  if (pipe(fds) != 0) std::exit(1);
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    std::string n = std::to_string(lines);
    execl("/proc/self/exe", "translate_bench", "--peak", g_root.c_str(), n.c_str(),
          memory ? "memory" : "disk", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  char text[128] = {};
  ssize_t got = read(fds[0], text, sizeof text - 1);
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  long peak = 0, found = 0;
  if (got <= 0 || std::sscanf(text, "%ld %ld", &peak, &found) != 2 || found < 150000) {
    std::fprintf(stderr, "peak child failed\n");
    std::exit(1);
  }
  return peak;
}

void ReportMemory() {
  const long sizes[] = {10000, 100000, 1000000};
  long disk[3], memory[3];
  for (int i = 0; i < 3; ++i) {
    disk[i] = ChildPeakKb(sizes[i], false);
    memory[i] = ChildPeakKb(sizes[i], true);
  }
  std::printf("peak resident size, 200000 translations (KB):\n");
  for (int i = 0; i < 3; ++i)
    std::printf("  table of %7ld lines: on disk %6ld, in memory %7ld\n", sizes[i], disk[i], memory[i]);
  std::printf("on disk peak(1000000) / peak(10000) = %.3f; in memory %.3f\n",
              static_cast<double>(disk[2]) / static_cast<double>(disk[0]),
              static_cast<double>(memory[2]) / static_cast<double>(memory[0]));
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* n = std::getenv("QL_BENCH_VALUES")) g_values = std::atol(n);
  if (argc == 5 && std::string(argv[1]) == "--peak") {
    g_root = argv[2];
    return ChildMain(std::atol(argv[3]), std::string(argv[4]) == "memory");
  }
  char tmpl[] = "/tmp/ql-translate-bench-XXXXXX";
  g_root = mkdtemp(tmpl);
  for (long n : {10000L, kLines, 1000000L}) WriteSource(n);
  benchmark::RegisterBenchmark("BM_InMemoryLowerBound", BM_InMemoryLowerBound)
      ->Iterations(1)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_TranslateOnDisk", BM_TranslateOnDisk)
      ->Iterations(1)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_TableLookupOpenPerValue", BM_TableLookupOpenPerValue)
      ->Iterations(1)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  ReportMemory();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(g_root, ec);
  return 0;
}
