// Fault injection: QL_FAULT="Op:N:result:detail,..." (see FAULTS.md).
#include "qlwin/fault.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qlwin/store.h"

namespace {

struct Fault {
  std::string op;
  long nth = 0;
  bool onward = false;  // "N+": the Nth and every later call
  int result = -1;
  int detail = 0;
};

struct Counter {
  std::string op;
  long calls = 0;
};

bool g_loaded = false;
std::vector<Fault> g_faults;
std::vector<Counter> g_counts;
// QL_FAULT_TRACE: the file that receives every operation's call count at exit.
std::string g_trace;
bool g_trace_registered = false;

// Writes "Op count" lines to the trace file (at exit, after the engine's own
// exit work, whose calls count too).
void WriteTrace() {
  if (g_trace.empty()) return;
  if (FILE* f = std::fopen(g_trace.c_str(), "w")) {
    for (const Counter& c : g_counts) std::fprintf(f, "%s %ld\n", c.op.c_str(), c.calls);
    std::fclose(f);
  }
}

// Parses one "Op:N[+]:result:detail" entry; false when it is malformed.
bool ParseFault(const std::string& item, Fault* f) {
  size_t a = item.find(':');
  if (a == std::string::npos || a == 0) return false;
  f->op = item.substr(0, a);
  const char* p = item.c_str() + a + 1;
  char* end = nullptr;
  f->nth = std::strtol(p, &end, 10);
  if (end == p || f->nth < 1) return false;
  if (*end == '+') {
    f->onward = true;
    ++end;
  }
  if (*end != ':') return false;
  p = end + 1;
  f->result = static_cast<int>(std::strtol(p, &end, 10));
  if (end == p) return false;
  f->detail = 0;
  if (*end == ':') {
    p = end + 1;
    f->detail = static_cast<int>(std::strtol(p, &end, 10));
    if (end == p) return false;
  }
  return *end == '\0';
}

void Load() {
  g_loaded = true;
  g_faults.clear();
  g_counts.clear();
  g_fault_none = true;
  const char* trace = std::getenv("QL_FAULT_TRACE");
  g_trace = trace != nullptr ? trace : "";
  if (!g_trace.empty()) {
    g_fault_none = false;  // every call is counted
    if (!g_trace_registered) std::atexit(WriteTrace);
    g_trace_registered = true;
  }
  const char* env = std::getenv("QL_FAULT");
  if (env == nullptr) return;
  std::string all(env);
  size_t start = 0;
  while (start <= all.size()) {
    size_t comma = all.find(',', start);
    if (comma == std::string::npos) comma = all.size();
    std::string item = all.substr(start, comma - start);
    Fault f;
    // A malformed entry is ignored: a test that relies on it then fails visibly.
    if (!item.empty() && ParseFault(item, &f)) g_faults.push_back(f);
    start = comma + 1;
  }
  g_fault_none = g_faults.empty() && g_trace.empty();
}

}  // namespace

bool g_fault_none = false;

bool FaultCheckCounted(const char* op, int* result) {
  if (!g_loaded) Load();
  if (g_faults.empty() && g_trace.empty()) return false;
  long calls = 0;
  bool counted = false;
  for (Counter& c : g_counts)
    if (c.op == op) {
      calls = ++c.calls;
      counted = true;
      break;
    }
  if (!counted) {
    g_counts.push_back(Counter{op, 1});
    calls = 1;
  }
  for (const Fault& f : g_faults) {
    if (f.op != op) continue;
    if (calls == f.nth || (f.onward && calls > f.nth)) {
      *result = f.result;
      if (f.result == -1)
        StoreFail(f.detail, "Injected fault in " + f.op);
      return true;
    }
  }
  return false;
}

void FaultReset() {
  g_loaded = false;
  g_fault_none = false;
}
