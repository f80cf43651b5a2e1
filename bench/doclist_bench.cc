// Document-list walks over a range of 10 000 and 1 000 000 profiles.
//
// Memory: each walk runs in a child process of its own that opens the
// dataset, walks "1-" with ProcessDocumentList (as the change and print
// programs do) and reports its peak resident size; a child that only opens
// the dataset and walks nothing is the baseline. The walk holds one batch of
// 100 numbers and one profile, so its peak must not grow with the range.
//
// Speed: per-document time of ExpandDocumentList against a raw
// EngGetEqual/EngGetNext scan of the same table (what collecting numbers
// costs at least), and of ProcessDocumentList against a raw EngGetEqual of
// every number (what reading each profile costs at least), measured in the
// same run; compare items_per_second.
//
// QL_BENCH_DOCS (environment) replaces the larger size, for quick runs.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "lib/doclist/doclist.h"
#include "lib/engine/dataset.h"
#include "qlwin/layout/control.h"
#include "qlwin/qlwin.h"
#include "qlwin/qlwin_admin.h"

namespace {

namespace fs = std::filesystem;
namespace lp = layout::profile;

std::string g_root;
std::string g_strings;
long g_large = 1000000;

std::string DatasetDir(long docs) { return g_root + "/ds" + std::to_string(docs); }

// A dataset of `docs` profiles numbered 1..docs, filled with raw inserts in
// large write groups.
void FillDataset(long docs) {
  std::string dir = DatasetDir(docs);
  unsigned char control[layout::control::kSize] = {};
  layout::PutText(control, layout::control::kDatasetCode, "BENCH");
  layout::PutText(control, layout::control::kDateFormat, "0MM/DD/YY");
  if (EngCreateDataset(dir.c_str(), control) != 0 ||
      EngOpenDataset(dir.c_str(), g_strings.c_str(), nullptr, nullptr) != 0) {
    std::fprintf(stderr, "cannot create %s\n", dir.c_str());
    std::exit(1);
  }
  EngSetSetting("group_writes", "100000");
  EngSetSetting("group_ms", "60000");
  ProfileRecord p{};
  layout::PutText(p.bytes, lp::kName, "benchmark document");
  layout::PutText(p.bytes, lp::kStatus, "I");
  layout::PutText(p.bytes, lp::kInUse, "N");
  for (long d = 1; d <= docs; ++d) {
    SetProfileDocNumber(p, static_cast<DocNumber>(d));
    if (EngRawInsert(kTabProfile, p.bytes) != 0) std::exit(1);
  }
  EngCloseDataset();
}

bool g_open = false;
void Open(long docs) {
  if (OpenDataset(DatasetDir(docs).c_str(), &g_open, g_strings.c_str(), nullptr, nullptr,
                  kHowReport, StdErr) != 0) {
    std::exit(1);
  }
}
void Close() { CloseDataset(&g_open, kHowReport, StdErr); }

long g_count = 0;
int CountDocument(DocNumber, void*) {
  ++g_count;
  return 0;
}
int CountProfile(ProfileRecord* p, void*) {
  g_count += ProfileDocNumber(*p) != 0;
  return 0;
}

const char* const kAll[] = {"1-", nullptr};

long PeakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// The child's part: opens the dataset of `docs` profiles and, when `walk`,
// runs ProcessDocumentList over all of it; writes its peak resident size
// and the count to standard output. A fresh process (exec, not just fork:
// the engine's threads and locks do not survive a fork).
int ChildMain(long docs, bool walk) {
  Open(docs);
  g_count = 0;
  if (walk) ProcessDocumentList(kAll, CountProfile, nullptr, 0x0FD, "", nullptr);
  std::printf("%ld %ld\n", PeakKb(), g_count);
  std::fflush(stdout);
  _exit(0);
}

// Peak resident size (KB) of a child run of ChildMain.
long ChildPeakKb(long docs, bool walk) {
  int fds[2];
  if (pipe(fds) != 0) std::exit(1);
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    std::string n = std::to_string(docs);
    execl("/proc/self/exe", "doclist_bench", "--peak", g_root.c_str(), n.c_str(),
          walk ? "walk" : "open", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  char text[128] = {};
  ssize_t got = read(fds[0], text, sizeof text - 1);
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  long peak = 0, count = 0;
  if (got <= 0 || std::sscanf(text, "%ld %ld", &peak, &count) != 2) {
    std::fprintf(stderr, "peak child failed\n");
    std::exit(1);
  }
  if (walk && count != docs) {
    std::fprintf(stderr, "walk saw %ld of %ld documents\n", count, docs);
    std::exit(1);
  }
  return peak;
}

void ReportMemory() {
  long openOnly = ChildPeakKb(10000, false);
  long small = ChildPeakKb(10000, true);
  long large = ChildPeakKb(g_large, true);
  std::printf("peak resident size: open only %ld KB, walk of 10000 %ld KB, walk of %ld %ld KB\n",
              openOnly, small, g_large, large);
  std::printf("ratio peak(%ld) / peak(10000) = %.3f; walk above open: %ld KB and %ld KB\n",
              g_large, static_cast<double>(large) / static_cast<double>(small), small - openOnly,
              large - openOnly);
}

// The least any walk needs: every profile read once in key order.
void BM_RawScan(benchmark::State& state) {
  long docs = state.range(0);
  Open(docs);
  for (auto _ : state) {
    ProfileRecord p{};
    SetProfileDocNumber(p, 1);
    long n = 0;
    for (int rc = EngGetEqual(kTabProfile, 1, p.bytes); rc == 0;
         rc = EngGetNext(kTabProfile, 1, p.bytes)) {
      ++n;
    }
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * docs);
  Close();
}

// What ProcessDocumentList must do at least: read each profile by number
// (ReadProfile is one EngGetEqual).
void BM_RawReadEach(benchmark::State& state) {
  long docs = state.range(0);
  Open(docs);
  for (auto _ : state) {
    long n = 0;
    for (long d = 1; d <= docs; ++d) {
      ProfileRecord p{};
      SetProfileDocNumber(p, static_cast<DocNumber>(d));
      n += EngGetEqual(kTabProfile, 1, p.bytes) == 0;
    }
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * docs);
  Close();
}

void BM_ExpandRange(benchmark::State& state) {
  long docs = state.range(0);
  Open(docs);
  for (auto _ : state) {
    g_count = 0;
    ExpandDocumentList(kAll, CountDocument, nullptr, "", nullptr);
    if (g_count != docs) state.SkipWithError("documents missed");
  }
  state.SetItemsProcessed(state.iterations() * docs);
  Close();
}

void BM_ProcessRange(benchmark::State& state) {
  long docs = state.range(0);
  Open(docs);
  for (auto _ : state) {
    g_count = 0;
    ProcessDocumentList(kAll, CountProfile, nullptr, 0x0FD, "", nullptr);
    if (g_count != docs) state.SkipWithError("documents missed");
  }
  state.SetItemsProcessed(state.iterations() * docs);
  Close();
}

}  // namespace

BENCHMARK(BM_RawScan)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawReadEach)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpandRange)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessRange)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  if (const char* n = std::getenv("QL_BENCH_DOCS")) g_large = std::atol(n);
  const char* src = std::getenv("QL_SOURCE_DIR");
  fs::path root = src != nullptr ? fs::path(src) : fs::path(__FILE__).parent_path() / "..";
  g_strings = (root / "data/QUILLON.CTX").string();
  if (argc == 5 && std::string(argv[1]) == "--peak") {
    g_root = argv[2];
    return ChildMain(std::atol(argv[3]), std::string(argv[4]) == "walk");
  }
  char tmpl[] = "/tmp/ql-doclist-bench-XXXXXX";
  g_root = mkdtemp(tmpl);
  FillDataset(10000);
  FillDataset(g_large);
  benchmark::RegisterBenchmark("BM_RawScan/large", BM_RawScan)
      ->Arg(g_large)->Iterations(1)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_RawReadEach/large", BM_RawReadEach)
      ->Arg(g_large)->Iterations(1)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_ExpandRange/large", BM_ExpandRange)
      ->Arg(g_large)->Iterations(1)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_ProcessRange/large", BM_ProcessRange)
      ->Arg(g_large)->Iterations(1)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  ReportMemory();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(g_root, ec);
  return 0;
}
