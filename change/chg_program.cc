// QLChgPro: changes profile fields From -> To over a document list.
// Switch table, usage text, start-up, run and exit step.
#include "change/chg_program.h"

#include <cstdio>
#include <cstring>

#include "change/chg_changes.h"
#include "change/chg_document.h"
#include "change/chg_state.h"
#include "lib/console/console.h"
#include "lib/doclist/doclist.h"
#include "lib/engine/dataset.h"
#include "lib/profile/profile.h"

ChgSettings g_chg;
ChgRun g_chgRun;

namespace {
void Help(const char*) { UsageError(); }
void ChgExit(void*);
}  // namespace

SwitchDef g_chgSwitches[] = {
    {"CHG",    nullptr,      0,                   &g_chg.chg,     ChgSwitch, SW_VALUE | SW_REPEAT},
    {"NOVAL",  nullptr,      0,                   &g_chg.noval,   nullptr,   SW_NOVALUE},
    {"DATA",   g_chg.data,   sizeof g_chg.data,   nullptr,        nullptr,   SW_VALUE | SW_PATH},
    {"STRDIR", g_chg.strdir, sizeof g_chg.strdir, nullptr,        nullptr,   SW_VALUE | SW_PATH},
    {"STAT",   nullptr,      0,                   &g_chg.stat,    nullptr,   SW_NOVALUE},
    {"LOG",    g_chg.log,    sizeof g_chg.log,    nullptr,        nullptr,   SW_VALUE | SW_PATH},
    {"ERR",    g_chg.err,    sizeof g_chg.err,    nullptr,        nullptr,   SW_VALUE | SW_PATH},
    {"NC",     nullptr,      0,                   &g_chg.confirm, nullptr,   SW_NOVALUE | SW_INVERT},
    {"?",      nullptr,      0,                   nullptr,        Help,      SW_HELP},
    {"H",      nullptr,      0,                   nullptr,        Help,      SW_HELP},
    {"HELP",   nullptr,      0,                   nullptr,        Help,      SW_HELP},
    {"DEBUG",  nullptr,      0,                   &g_chg.debug,   nullptr,   SW_NOVALUE | SW_HELP},
    {"USER",   g_chg.user,   sizeof g_chg.user,   nullptr,        nullptr,   SW_VALUE | SW_UPPER},
    {nullptr,  nullptr,      0,                   nullptr,        nullptr,   0},
};

void ChgUsage() {
  UsageLine(400, 31, "\n  Quillon utility to Change Profile fields.\n");
  UsageLine(400, 31, "        For use with Quillon %s for %s.\n", "4.0", "Windows");
  UsageLine(400, 31, "\n     USAGE:  %s <Document Specification List>\n", ProgramName());
  UsageLine(400, 31, "\n         Optional switches:\n");
  UsageLine(400, 31, "             /chg=<Field to Change>,<From>,<To>\n");
  UsageLine(400, 31, "             /data=<Quillon dataset path>\n");
  UsageLine(400, 31, "             /log=<Success log file name>\n");
  UsageLine(400, 31, "             /err=<Error log file name>\n");
  UsageLine(400, 31, "             /strdir=<Quillon strings directory>\n");
  UsageLine(400, 31, "             /user=<Quillon user code>\n");
  UsageLine(400, 31, "             /stat          (Show Status Display)\n");
  UsageLine(400, 31, "             /noval         (Don't validate From values)\n");
  UsageLine(400, 31, "             /nc            (Don't Confirm Changes)\n");
  ExitProgram(kExitUsage);
}

void ProgramInit(const char* programPath) {
  ChgRun& run = g_chgRun;
  if (g_chg.debug) g_chg.stat = 1;
  ConnectDataset(programPath, g_chg.data, g_chg.strdir, nullptr, &run.datasetOpen, g_chg.user);
  AddExitHandler(ChgExit, nullptr);
  if (g_chg.log[0] != '\0')
    run.success = OpenLog(g_chg.log, "w", "Success Log", kOpenFatal, StdErr);
  if (g_chg.err[0] != '\0')
    run.err = run.errFile = OpenLog(g_chg.err, "w", "Error Log", kOpenFatal, StdErr);
  std::snprintf(run.dateFormat, sizeof run.dateFormat, "%s", DatasetDateFormat(ReadControl()));
  run.locationField = FindField("Location", NotForChange, nullptr);
  run.fileField = FindField("File", NotForChange, nullptr);
}

int ProgramRun(int count, char** list) {
  (void)count;
  ChgRun& run = g_chgRun;
  run.inUseLetter = ProfileLetter(kStrInUse);
  GetStr(688, 0, run.locationStatus, sizeof run.locationStatus, "", run.err);

  if (g_chg.chg) {
    if (!CheckChanges(run.table, g_chg.noval)) return kExitChangeRefused;
  } else if (AskForChanges(run.table, g_chg.noval) == 0) {
    return kExitNormal;
  }
  if (!ShowChanges(run.table, !g_chg.chg, g_chg.confirm)) return kExitNormal;

  unsigned flags = LF_ASK_EXIT | LF_INTERNAL | LF_ARCHIVED | LF_EXTERNAL | LF_CHECKED_OUT |
                   LF_IN_USE | LF_NOT_IN_USE;
  if (g_chg.stat) flags |= LF_SHOW_STATUS;
  ProcessDocumentList(list + 1, ChangeDocument, nullptr, flags, g_chg.user, run.err);
  return kExitNormal;
}

namespace {
void ChgExit(void*) {
  ChgRun& run = g_chgRun;
  CloseLog(run.success);
  run.success = nullptr;
  CloseLog(run.errFile);
  run.errFile = nullptr;
  run.err = StdOut;
  if (g_chg.stat) StatusMsg(0, "%s", "");
  EndDataset(&run.datasetOpen);
}
}  // namespace
