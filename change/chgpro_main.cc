// QLChgPro: changes profile fields From -> To over a document list
// (see change/chg_program.cc).
#include "change/chg_program.h"
#include "lib/console/console.h"
#include "lib/report/report.h"

int ChgMain(int argc, char** argv) {
  ClearScreen();
  Banner("QLChgPro", 400, 20);
  return ProcessArgs(argc, argv, g_chgSwitches, 1, ProgramName(), ProgramRun, ProgramInit,
                     ChgUsage);
}

int main(int argc, char** argv) { return RunProgram("QLChgPro", argc, argv, ChgMain); }
