// QLFixLF: corrects the Location and File fields of profiles over a
// Document Specification List. Switch table, usage text and run (the
// skeleton, lib/program, does the rest).
#include "fixloc/fix_program.h"

#include "fixloc/fix_document.h"
#include "fixloc/fix_state.h"
#include "fixloc/location_pairs.h"
#include "lib/console/console.h"
#include "lib/doclist/doclist.h"

FixSettings g_fix;
FixRun g_fixRun;

SwitchDef g_fixSwitches[] = {
    {"NOVAL", nullptr, 0, &g_fix.noval, NovalSwitch, SW_REPEAT},
    DataSwitch(),
    StrdirSwitch(),
    StatSwitch(),
    LogSwitch(),
    ErrSwitch(),
    HelpSwitch("?"),
    HelpSwitch("H"),
    HelpSwitch("HELP"),
    DebugSwitch(),
    UserSwitch(),
    DrySwitch(),
    kEndOfSwitches,
};

const CountWords kFixCount = {
    .one = "document", .many = "documents", .done = "corrected", .unchanged = "already right",
    .passedOver = "passed over", .dryDone = "would be corrected"};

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
  UsageLine(400, 31, "             /dry           (Show what would change, change nothing)\n");
}

// The control record is read at start-up, as the other programs do: a
// damaged dataset is reported there (exit code 9) before any document.
void FixInit() { ReadControl(); }

int FixRunList(int count, char** list) {
  (void)count;
  // External and In Use documents are passed over silently.
  unsigned flags = LF_ASK_EXIT | LF_INTERNAL | LF_ARCHIVED | LF_CHECKED_OUT | LF_NOT_IN_USE;
  if (g_program.stat) flags |= LF_SHOW_STATUS;
  ProcessDocumentList(list + 1, FixDocument, nullptr, flags, g_program.user, g_program.err);
  return kExitNormal;
}

const ProgramDef kFixProgram = {
    .name = "QLFixLF",
    .build = 20,
    .switches = g_fixSwitches,
    .usage = FixUsage,
    .init = FixInit,
    .run = FixRunList,
    .options = kDebugSetsStat | kClearStatusAtExit,
    .count = &kFixCount,
};
