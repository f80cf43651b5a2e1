// File handles lent to the utility (EngRequestHandle / EngReleaseHandle).
// The process may have as many files open as its descriptor limit allows;
// the engine keeps a reserve for the dataset's own files (database, its
// write-ahead log and shared memory, document copies) and lends the rest.
#include <sys/resource.h>

#include "qlwin/qlwin.h"
#include "qlwin/engine.h"
#include "qlwin/fault.h"
#include "qlwin/store.h"

namespace {
constexpr long kEngineReserve = 16;
long g_lent = 0;

long HandleLimit() {
  struct rlimit rl;
  long limit = 256;
  if (getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY)
    limit = static_cast<long>(rl.rlim_cur);
  // Standard input, output and error are the program's already.
  long n = limit - kEngineReserve - 3;
  return n < 1 ? 1 : n;
}
}  // namespace

int EngRequestHandle() {
  ApiCall call;
  int frc;
  if (FaultCheck("EngRequestHandle", &frc)) return frc;
  if (g_lent >= HandleLimit()) return StoreFail(kEngMaxFiles);
  ++g_lent;
  return 0;
}

int EngReleaseHandle() {
  ApiCall call;
  int frc;
  if (FaultCheck("EngReleaseHandle", &frc)) return frc;
  if (g_lent <= 0) return StoreFail(kEngInvalidParam);
  --g_lent;
  return 0;
}
