#include "lib/report/report.h"

namespace {
// The version prefix of a product version code, or nullptr when unknown.
const char* VersionPrefix(int version) {
  if (version == 1) return "1.";
  if (version >= 200 && version < 300) return "2.";
  if (version == 300) return "3.0-";
  if (version == 310) return "3.1-";
  if (version == 400) return "4.0-";
  return nullptr;
}
}  // namespace

void Banner(const char* name, int version, int build) {
  const char* prefix = VersionPrefix(version);
  if (!prefix) {
    PrintMsg("\nVersion is %d\n", version);
    prefix = "\?\?\?\?-";  // escaped so that it is no trigraph
  }
  PrintMsg("\n");
  CenterPrintf(StdOut, "Quillon %s  Version %s%02d", name ? name : "", prefix, build);
  PrintMsg("\n");
  CenterPrintf(StdOut, "Quillon batch utilities for document datasets");
  PrintMsg("\n");
  SetMayShow();
}
