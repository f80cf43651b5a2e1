// Engine fault injection in tests (QL_FAULT, see qlwin/FAULTS.md).
#pragma once

namespace qltest {

// QL_FAULT := faults ("Op:N[+]:result:detail,..."), or unset for nullptr;
// the engine's fault counters restart (EngFaultReset).
void SetFaults(const char* faults);

// Sets faults for the life of the object, clears them at its end.
class ScopedFaults {
 public:
  explicit ScopedFaults(const char* faults) { SetFaults(faults); }
  ~ScopedFaults() { SetFaults(nullptr); }
  ScopedFaults(const ScopedFaults&) = delete;
  ScopedFaults& operator=(const ScopedFaults&) = delete;
};

}  // namespace qltest
