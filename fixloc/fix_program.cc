// QLFixLF: corrects the Location and File fields of profiles over a
// Document Specification List. Switch table, usage text, start-up, run and
// exit step.
#include "fixloc/fix_program.h"

#include "fixloc/fix_document.h"
#include "fixloc/fix_state.h"
#include "fixloc/location_pairs.h"
#include "lib/console/console.h"
#include "lib/doclist/doclist.h"
#include "lib/engine/dataset.h"

FixSettings g_fix;
FixRun g_fixRun;

namespace {
void Help(const char*) { UsageError(); }
void FixExit(void*);
}  // namespace

SwitchDef g_fixSwitches[] = {
    {"NOVAL",  nullptr,      0,                   &g_fix.noval, NovalSwitch, SW_REPEAT},
    {"DATA",   g_fix.data,   sizeof g_fix.data,   nullptr,      nullptr,     SW_VALUE | SW_PATH},
    {"STRDIR", g_fix.strdir, sizeof g_fix.strdir, nullptr,      nullptr,     SW_VALUE | SW_PATH},
    {"STAT",   nullptr,      0,                   &g_fix.stat,  nullptr,     SW_NOVALUE},
    {"LOG",    g_fix.log,    sizeof g_fix.log,    nullptr,      nullptr,     SW_VALUE | SW_PATH},
    {"ERR",    g_fix.err,    sizeof g_fix.err,    nullptr,      nullptr,     SW_VALUE | SW_PATH},
    {"?",      nullptr,      0,                   nullptr,      Help,        SW_HELP},
    {"H",      nullptr,      0,                   nullptr,      Help,        SW_HELP},
    {"HELP",   nullptr,      0,                   nullptr,      Help,        SW_HELP},
    {"DEBUG",  nullptr,      0,                   &g_fix.debug, nullptr,     SW_NOVALUE | SW_HELP},
    {"USER",   g_fix.user,   sizeof g_fix.user,   nullptr,      nullptr,     SW_VALUE | SW_UPPER},
    {nullptr,  nullptr,      0,                   nullptr,      nullptr,     0},
};

void FixUsage() {
  UsageLine(400, 31, "\n  Quillon utility to fix the Location and File fields in the QL profile.\n");
  UsageLine(400, 31, "        For use with Quillon %s for %s.\n", "4.0", "Windows");
  UsageLine(400, 31, "\n      USAGE:  %s <Document Specification List>\n", ProgramName());
  UsageLine(400, 31, "\n         Optional switches:\n");
  UsageLine(400, 31, "             /data=<Quillon dataset path>\n");
  UsageLine(400, 31, "             /strdir=<Quillon strings directory>\n");
  UsageLine(400, 31, "             /user=<Quillon user code>\n");
  UsageLine(400, 31, "             /log=<Success Log file name>\n");
  UsageLine(400, 31, "             /err=<Error Log file name>\n");
  UsageLine(400, 31, "             /noval[=<From>,<To>]  (Case Sensitive)\n");
  UsageLine(400, 31, "             /stat          (Show Status Display)\n");
  ExitProgram(kExitUsage);
}

void ProgramInit(const char* programPath) {
  FixRun& run = g_fixRun;
  if (g_fix.debug) g_fix.stat = 1;
  ConnectDataset(programPath, g_fix.data, g_fix.strdir, nullptr, &run.datasetOpen, g_fix.user);
  AddExitHandler(FixExit, nullptr);
  if (g_fix.log[0] != '\0')
    run.success = OpenLog(g_fix.log, "w", "Success Log", kOpenFatal, StdErr);
  if (g_fix.err[0] != '\0')
    run.err = run.errFile = OpenLog(g_fix.err, "w", "Error Log", kOpenFatal, StdErr);
}

int ProgramRun(int count, char** list) {
  (void)count;
  // External and In Use documents are passed over silently.
  unsigned flags = LF_ASK_EXIT | LF_INTERNAL | LF_ARCHIVED | LF_CHECKED_OUT | LF_NOT_IN_USE;
  if (g_fix.stat) flags |= LF_SHOW_STATUS;
  ProcessDocumentList(list + 1, FixDocument, nullptr, flags, g_fix.user, g_fixRun.err);
  return kExitNormal;
}

namespace {
void FixExit(void*) {
  FixRun& run = g_fixRun;
  CloseLog(run.success);
  run.success = nullptr;
  CloseLog(run.errFile);
  run.errFile = nullptr;
  run.err = StdOut;
  if (g_fix.stat) StatusMsg(0, "%s", "");
  EndDataset(&run.datasetOpen);
}
}  // namespace
