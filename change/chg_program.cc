// QLChgPro: changes profile fields From -> To over a document list.
// Switch table, usage text, start-up and run (the skeleton, lib/program,
// does the rest).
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

// Puts the steps of a change run in order and describes them to the skeleton. kChgProgram hands
// over the switch table, the usage text and the entry points; switch values land in g_chg, and
// what the run looks up goes into g_chgRun. ChgRunList settles the changes and the confirmation
// before it starts the document list, so a refused or declined run reaches no document.
// ChangeDocument, passed on as a callback, does the work on a single document.
ChgSettings g_chg;
ChgRun g_chgRun;

// confirm starts at 1 and /NC clears it, hence SW_INVERT; noval starts at 0 and needs no
// inversion. kEndOfSwitches must stay last.
SwitchDef g_chgSwitches[] = {
    {"CHG",   nullptr, 0, &g_chg.chg,     ChgSwitch, SW_VALUE | SW_REPEAT},
    {"NOVAL", nullptr, 0, &g_chg.noval,   nullptr,   SW_NOVALUE},
    DataSwitch(),
    StrdirSwitch(),
    StatSwitch(),
    LogSwitch(),
    ErrSwitch(),
    {"NC",    nullptr, 0, &g_chg.confirm, nullptr,   SW_NOVALUE | SW_INVERT},
    HelpSwitch("?"),
    HelpSwitch("H"),
    HelpSwitch("HELP"),
    DebugSwitch(),
    UserSwitch(),
    DrySwitch(),
    kEndOfSwitches,
};

const CountWords kChgCount = {
    .one = "document", .many = "documents", .done = "changed", .unchanged = "unchanged",
    .passedOver = "passed over", .dryDone = "would be changed"};

// The switch list is written out by hand: a switch added to g_chgSwitches does not show up here by
// itself.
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
  UsageLine(400, 31, "             /dry           (Show what would change, change nothing)\n");
}

void ChgInit() {
  ChgRun& run = g_chgRun;
  // The format goes in as an argument to "%s", so a percent sign in it stays plain text; it is cut
  // at 63 characters to fit dateFormat.
  std::snprintf(run.dateFormat, sizeof run.dateFormat, "%s", DatasetDateFormat(ReadControl()));
  run.locationField = FindField("Location", NotForChange, nullptr);
  run.fileField = FindField("File", NotForChange, nullptr);
}

int ChgRunList(int count, char** list) {
  (void)count;
  ChgRun& run = g_chgRun;
  run.inUseLetter = ProfileLetter(kStrInUse);
  GetStr(kStrLocationStatus, 0, run.locationStatus, sizeof run.locationStatus, "", g_program.err);

  if (g_chg.chg) {
    if (!CheckChanges(run.table, g_chg.noval)) return kExitChangeRefused;
  } else if (AskForChanges(run.table, g_chg.noval) == 0) {
    // No changes entered: this ends as a normal run, unlike a refused /chg value, which gives exit
    // code 11.
    return kExitNormal;
  }
  if (!ShowChanges(run.table, !g_chg.chg, g_chg.confirm)) return kExitNormal;

  unsigned flags = LF_ASK_EXIT | LF_INTERNAL | LF_ARCHIVED | LF_EXTERNAL | LF_CHECKED_OUT |
                   LF_IN_USE | LF_NOT_IN_USE;
  if (g_program.stat) flags |= LF_SHOW_STATUS;
  // list + 1 passes over the program name. The count is not handed on, so the end must be
  // recognisable from the list itself.
  ProcessDocumentList(list + 1, ChangeDocument, nullptr, flags, g_program.user, g_program.err);
  return kExitNormal;
}

const ProgramDef kChgProgram = {
    .name = "QLChgPro",
    .build = 20,
    .switches = g_chgSwitches,
    .usage = ChgUsage,
    .init = ChgInit,
    .run = ChgRunList,
    .options = kDebugSetsStat | kClearStatusAtExit,
    .count = &kChgCount,
};
