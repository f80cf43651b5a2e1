// Fault injection for tests (see FAULTS.md).
//
// QL_FAULT="Op:N:result:detail[,Op:N:result:detail...]" makes the Nth call
// (1-based) of the operation named Op fail: the call returns result and,
// when result is -1, leaves detail as the last error. "N+" fails the Nth
// and every later call. The variable is read once, at the first check.
#pragma once

// Every engine operation starts with this check:
//   int rc; if (FaultCheck("EngInsert", &rc)) return rc;
// Counts the call; true when this call is to fail, with *result set and
// the detail code already stored as the engine's last error.
// When QL_FAULT names nothing this is one test of a flag.
bool FaultCheckCounted(const char* op, int* result);
extern bool g_fault_none;  // QL_FAULT was read and names no fault
inline bool FaultCheck(const char* op, int* result) {
  return g_fault_none ? false : FaultCheckCounted(op, result);
}

// Forgets the counters and reads QL_FAULT again (for tests that change it).
void FaultReset();
