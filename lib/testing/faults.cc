/*
 * Changes the environment before the engine's reset, so the restarted counters go with the new
 * setting.
 */
#include "lib/testing/faults.h"

#include <stdlib.h>

#include "qlwin/qlwin_admin.h"

namespace qltest {

void SetFaults(const char* faults) {
  if (faults != nullptr)
    setenv("QL_FAULT", faults, 1);
  else
    unsetenv("QL_FAULT");
  EngFaultReset();
}

}  // namespace qltest
