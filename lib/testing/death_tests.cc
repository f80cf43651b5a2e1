/*
 * Sends standard output to standard error, flushing first so earlier text keeps its destination.
 */
#include "lib/testing/death_tests.h"

#include <unistd.h>

#include <cstdio>

#include "lib/console/console.h"

namespace qltest {

void ScreenOnStderr() {
  std::fflush(stdout);
  dup2(2, 1);
  SetMayShow();
}

}  // namespace qltest
