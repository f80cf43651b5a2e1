// Start-up, run and exit step of QLPrnPro (the skeleton, lib/program, does
// the rest).
#include "print/prn_program.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "lib/doclist/doclist.h"
#include "lib/engine/dataset.h"
#include "print/prn_run.h"
#include "print/summary.h"
#include "qlwin/qlwin.h"
#include "qlwin/string_numbers.h"

PrnRunState g_run;

namespace {
// Creates a file of the run (mode "w": an existing one is emptied). Its text
// goes straight to the file: the program writes nothing to the dataset, so
// there is no commit for the output to wait for, and holding it would keep
// every page of a long run in memory.
Stream* CreateRunFile(const char* name, const char* title) {
  Stream* s = OpenLog(name, "w", title, kOpenFatal, StdErr);
  StreamHold(s, false);
  return s;
}
}  // namespace

void PrnInit() {
  if (g_program.debug) g_program.stat = 0;
  g_run.err = g_program.err;
  StreamHold(g_program.errFile, false);
  if (strcasecmp(g_prn.out, "CON") != 0)
    g_run.out = g_run.outFile = CreateRunFile(g_prn.out, "output");
}

int PrnRunList(int count, char** list) {
  (void)count;
  namespace lu = layout::user;
  // The codes for the messages are made native before the lookups: any
  // engine call after a failed one would clear the detail the report shows.
  layout::PutText(g_run.userRecord, lu::kCode, g_program.user);  // 8 characters
  std::string user = NativeCopy(layout::FieldPtr(g_run.userRecord, lu::kCode)).c_str();
  if (int rc = EngGetEqual(kTabUser, 1, g_run.userRecord); rc != 0) {
    FilePrintf(g_run.err, "Error in finding user %s\n", user.c_str());
    ReportEngError(rc, g_run.err);
    ExitProgram(kExitUsage);
  }
  char screenCode[lu::kScreen.width];
  layout::GetText(g_run.userRecord, lu::kScreen, screenCode, sizeof screenCode);
  std::memset(g_run.screen, 0, sizeof g_run.screen);
  layout::PutText(g_run.screen, layout::screen::kCode, screenCode);
  std::string screen = NativeCopy(screenCode).c_str();
  if (int rc = EngGetEqual(kTabScreen, 1, g_run.screen); rc != 0) {
    FilePrintf(g_run.err, "Error in finding screen %s\n", screen.c_str());
    ReportEngError(rc, g_run.err);
    ExitProgram(kExitUsage);
  }

  std::memcpy(g_run.control, ReadControl(), sizeof g_run.control);
  GetStr(kStrYes, 0, g_run.yes, sizeof g_run.yes, "Y", g_run.err);
  GetStr(kStrNo, 0, g_run.no, sizeof g_run.no, "N", g_run.err);

  if (g_prn.summary()) PrnSumHead(g_run.control, g_run.out, g_run.err);

  unsigned flags = LF_ASK_EXIT | LF_INTERNAL | LF_ARCHIVED | LF_EXTERNAL |
                   LF_CHECKED_OUT | LF_IN_USE | LF_NOT_IN_USE;
  if (g_program.stat) flags |= LF_SHOW_STATUS;
  int code = kExitNormal;
  if (ProcessDocumentList(list + 1, PrnDocument, nullptr, flags, g_program.user,
                          g_run.err) == NoDocuments)
    code = kExitNothingPrinted;
  if (g_prn.ff) FilePrintf(g_run.out, "\f");
  return code;
}

void PrnExit() {
  CloseLog(g_run.outFile);
  g_run.outFile = nullptr;
  g_run.err = g_run.out = StdOut;
}

const CountWords kPrnCount = {
    .one = "document", .many = "documents", .done = "printed", .unchanged = nullptr,
    .passedOver = nullptr};

const ProgramDef kPrnProgram = {
    .name = "QLPrnPro",
    .build = 13,
    .switches = g_prnSwitches,
    .usage = PrnUsage,
    .init = PrnInit,
    .run = PrnRunList,
    .exit = PrnExit,
    // The user is looked up by the run itself (PrnRunList), so that an
    // unknown user is told as such and ends the run with the usage code,
    // like a missing screen definition. The program writes nothing, so no
    // activity record needs the user's name.
    .options = kOpenWithoutUser,
    .errorLogTitle = "error",
    .count = &kPrnCount,
};
