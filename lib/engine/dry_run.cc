/*
 * Keeps a process-wide dry-run flag; while set, UpdateRecord returns kEngOk without calling
 * QL_update.
 */
#include "lib/engine/dry_run.h"

#include "qlwin/qlwin.h"

namespace {
bool g_dry = false;
}  // namespace

void SetDryRun(bool on) { g_dry = on; }

bool DryRun() { return g_dry; }

int UpdateRecord(int table, const void* asRead, const void* changed) {
  return g_dry ? kEngOk : QL_update(table, asRead, changed);
}
