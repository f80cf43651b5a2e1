// Fuzz targets of code that may end the program (usage errors, refused
// files): ExitProgram is trapped and its code thrown back to the target.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "lib/console/console.h"

namespace fuzz {

// ExitProgram's code, thrown back to the target by TrapExits.
struct Exited {
  int code;
};

// Every run that would end the program (usage errors, refused files) throws
// Exited instead; the program's output goes nowhere (the plain presenter's
// transcript of a million runs is of no use).
inline void TrapExits() {
  setenv("QL_CONSOLE", "plain", 1);
  int devnull = ::open("/dev/null", O_WRONLY);
  if (devnull >= 0) ::dup2(devnull, 1);
  SetExitTrap([](int code) { throw Exited{code}; });
  SetMayShow();
}

}  // namespace fuzz
