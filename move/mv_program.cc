// QLMove: moves documents, with their comments, versions and files, from
// one dataset (/data) to another (/dest). Switch table, usage text,
// start-up, run and exit step (the skeleton, lib/program, does the rest).
//
// The logs are the program's own: the destination is asked for before they
// are opened, and the success log is appended to, one header per run.
#include "move/mv_program.h"

#include <cstdio>
#include <cstring>

#include "lib/console/console.h"
#include "lib/doclist/doclist.h"
#include "lib/engine/dataset.h"
#include "lib/engine/dry_run.h"
#include "lib/profile/dates.h"
#include "lib/report/report.h"
#include "move/mv_delete.h"
#include "move/mv_document.h"
#include "move/mv_state.h"
#include "qlwin/layout/control.h"
#include "qlwin/qlwin.h"
#include "qlwin/qlwin_move.h"

MvSettings g_mv;
MvRun g_mvRun;

SwitchDef g_mvSwitches[] = {
    DataSwitch(),
    StrdirSwitch(),
    StatSwitch(),
    {"DEST",    g_mv.dest,    sizeof g_mv.dest,    nullptr,      nullptr, SW_VALUE},
    {"ERR",     g_mv.errName, sizeof g_mv.errName, nullptr,      nullptr, SW_VALUE},
    {"NORENUM", nullptr,      0,                   &g_mv.noRenum, nullptr, SW_NOVALUE},
    {"NOVAL",   nullptr,      0,                   &g_mv.noVal,  nullptr, SW_NOVALUE},
    {"LOG",     g_mv.logName, sizeof g_mv.logName, nullptr,      nullptr, SW_VALUE},
    {"UPN",     nullptr,      0,                   &g_mv.upn,    nullptr, SW_NOVALUE},
    DrySwitch(),
    DebugSwitch(),
    HelpSwitch("?"),
    HelpSwitch("H"),
    HelpSwitch("HELP"),
    UserSwitch(),
    kEndOfSwitches,
};

void MvUsage() {
  UsageLine(400, 31, "\n  Quillon utility to Move profiles and documents between datasets.\n");
  UsageLine(400, 31, "        For use with Quillon %s for %s.\n", "4.0", "Windows");
  UsageLine(400, 31, "\n     USAGE:  %s <Document Specification List>\n", ProgramName());
  UsageLine(400, 31, "\n         Optional switches:\n");
  UsageLine(400, 31, "             /data=<Source dataset path>\n");
  UsageLine(400, 31, "             /strdir=<Quillon String Directory>\n");
  UsageLine(400, 31, "             /user=<Quillon user code>\n");
  UsageLine(400, 31, "             /dest=<Destination dataset path>\n");
  UsageLine(400, 31, "             /err=<Error log filename>\n");
  UsageLine(400, 31, "             /Log=<Success log filename>\n");
  UsageLine(400, 31, "             /NoRenum  (Don't Renumber profile number)\n");
  UsageLine(400, 31, "             /NoVal    (Don't Validate codes in profiles)\n");
  UsageLine(400, 31, "             /Upn      (Insert the source dataset id & doc. # into title)\n");
  UsageLine(400, 31, "             /Stat     (Status Display)\n");
  UsageLine(400, 31, "             /dry      (Show what would be moved, change nothing)\n");
}

void MvInit() {
  MvSettings& s = g_mv;
  MvRun& run = g_mvRun;
  run.open = OpenSide::kSource;  // the skeleton's start-up opened /data
  // Every step closes one dataset and opens the other.
  EngKeepClosedConnections(1);
  if (s.dest[0] == '\0') {
    PrintMsg("Destination dataset path: ");
    ReadLine(s.dest, sizeof s.dest);
    PrintMsg("\n\n");
  }
  static_assert(sizeof run.destGiven == sizeof s.dest);
  std::memcpy(run.destGiven, s.dest, sizeof run.destGiven);

  if (s.errName[0] != '\0') {
    g_program.err = g_program.errFile =
        OpenErrorLog(s.errName, "w", "Error Log", kOpenFatal, StdErr);
    // A dry run's logs say so first: they are never taken for a real run's.
    if (DryRun()) LogMsg(g_program.errFile, "%s", kDryRunLine);
  }
  if (s.logName[0] != '\0') {
    g_program.success = OpenLog(s.logName, "a", "Log", kOpenFatal, StdErr);
    if (DryRun()) LogMsg(g_program.success, "%s", kDryRunLine);
    char today[64];
    FormatDate(TodayDate(), "MMM DD, YYYY", today, sizeof today);
    LogMsg(g_program.success, "\nDate: %s  Source: %s  Destination: %s\n", today,
           NativeCopy(g_program.data).c_str(), run.destGiven);
  }
  if (s.upn) {
    layout::GetText(ReadControl(), layout::control::kDatasetCode, run.sourceCode,
                    sizeof run.sourceCode);
  }
  ConvertText(kToInternal, s.dest, sizeof s.dest);

  // The source's identity names it in the move records of the destination.
  // A dry run makes none; a source without one has no moved document yet.
  int rc = EngDatasetId(run.sourceId, sizeof run.sourceId, DryRun() ? 0 : 1);
  if (rc != kEngOk) {
    run.sourceId[0] = '\0';
    if (!(DryRun() && EngGetLastError() == kEngNotFound)) {
      LogMsg(StdErr, "ERROR: Can't read the identity of the source dataset.");
      ReportEngError(rc, StdErr);
      ExitProgram(kExitFatal);
    }
  }
}

int MvRunList(int count, char** list) {
  (void)count;
  StartTally();
  ExpandDocumentList(list + 1, MoveDoc, nullptr, g_program.user, g_program.err);
  FlushSourceDeletes(true);
  if (g_program.stat) StatusMsg(4, "%s", "");
  return kExitNormal;
}

void MvFinish() { FinishInterruptedMove(); }

void MvExit() {
  if (g_program.stat) StatusMsg(4, "%s", "");
}

const CountWords kMoveCount = {
    .one = "document", .many = "documents", .done = "moved", .unchanged = nullptr,
    .passedOver = "passed over", .dryDone = "would be moved"};

const ProgramDef kMoveProgram = {
    .name = "QLMove",
    .build = 21,
    .switches = g_mvSwitches,
    .usage = MvUsage,
    .init = MvInit,
    .run = MvRunList,
    .finish = MvFinish,
    .exit = MvExit,
    .successLogTitle = "Log",
    .count = &kMoveCount,
};
