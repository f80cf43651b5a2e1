// QLFixLF: corrects the Location and File fields of profiles (see
// fixloc/fix_program.cc).
#include "fixloc/fix_program.h"
#include "lib/console/console.h"
#include "lib/report/report.h"

int FixMain(int argc, char** argv) {
  ClearScreen();
  Banner("QLFixLF", 400, 20);
  return ProcessArgs(argc, argv, g_fixSwitches, 1, ProgramName(), ProgramRun, ProgramInit,
                     FixUsage);
}

int main(int argc, char** argv) { return RunProgram("QLFixLF", argc, argv, FixMain); }
