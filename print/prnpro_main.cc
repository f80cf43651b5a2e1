// QLPrnPro: prints the profiles of a Document Specification List as pages
// laid out by the user's profile screen, or as two-line summaries, with
// their comments, version histories and activity logs.
#include "lib/console/console.h"
#include "lib/report/report.h"
#include "print/prn_program.h"

int PrnMain(int argc, char** argv) {
  ClearScreen();
  Banner("QLPrnPro", 400, 13);
  return ProcessArgs(argc, argv, g_prnSwitches, 1, ProgramName(), ProgramRun,
                     ProgramInit, PrnUsage);
}

int main(int argc, char** argv) { return RunProgram("QLPrnPro", argc, argv, PrnMain); }
