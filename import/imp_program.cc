// QLImpPro: switch table, usage text, start-up, run and exit step (the
// skeleton, lib/program, does the rest).
#include "import/imp_program.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "import/definition.h"
#include "import/imp_lines.h"
#include "import/imp_resume.h"
#include "import/imp_state.h"
#include "lib/console/console.h"
#include "lib/engine/dataset.h"
#include "lib/report/tally.h"
#include "lib/profile/field_table.h"

ImpSettings g_imp;
ImpRun g_impRun;

namespace {

// Under /resume the success and error logs go on where the stopped run
// left them.
void ResumeSwitch(const char*) { g_program.logMode = "a"; }

}  // namespace

SwitchDef g_impSwitches[] = {
    ErrSwitch(),
    LogSwitch(),
    {"FAIL",   g_imp.failName, sizeof g_imp.failName, nullptr, nullptr, SW_VALUE | SW_PATH},
    {"DEL",    nullptr, 0, &g_imp.del, nullptr, SW_NOVALUE},
    {"TDIR",   g_imp.tdir, sizeof g_imp.tdir, nullptr, nullptr, SW_VALUE | SW_PATH},
    DataSwitch(),
    StrdirSwitch(),
    {"DELIM",  g_imp.delim, sizeof g_imp.delim, nullptr, nullptr, SW_VALUE},
    {"FLDSEP", g_imp.fldsep, sizeof g_imp.fldsep, nullptr, nullptr, SW_VALUE},
    StatSwitch(),
    HelpSwitch("?"),
    HelpSwitch("H"),
    HelpSwitch("HELP"),
    DebugSwitch(),
    UserSwitch(),
    {"RESUME", nullptr, 0, &g_imp.resume, ResumeSwitch, SW_NOVALUE},
    DrySwitch(),
    kEndOfSwitches,
};

int SwitchCharacter(const char* value) {
  unsigned char c = static_cast<unsigned char>(value[0]);
  if (!std::isdigit(c)) return c;
  return static_cast<unsigned char>(std::atoi(value));
}

namespace {

void ImpUsage() {
  UsageLine(400, 31, "\n  Quillon utility to Import documents referenced in a Text file.\n");
  UsageLine(400, 31, "        For use with Quillon %s for %s.\n", "4.0", "Windows");
  UsageLine(400, 31, "\n     USAGE:  %s <Text file name> <Definition file name>\n", ProgramName());
  UsageLine(400, 31, "\n         Optional switches:\n");
  UsageLine(400, 31, "             /data=<Quillon dataset path>\n");
  UsageLine(400, 30, "             /strdir=<Quillon strings directory>\n");
  UsageLine(400, 31, "             /user=<Quillon user code>\n");
  UsageLine(400, 31, "             /tdir=<Temporary files Directory>\n");
  UsageLine(400, 31, "             /err=<Error Log file name>\n");
  UsageLine(400, 31, "             /log=<Success Log file name>\n");
  UsageLine(400, 31, "             /fail=<Failure Log file name>\n");
  UsageLine(400, 31, "             /delim=<Text file field delimiter character>\n");
  UsageLine(400, 31, "             /fldsep=<Text file field separator character>\n");
  UsageLine(400, 31, "             /stat          (Show Status Display)\n");
  UsageLine(400, 31, "             /del           (Delete original document)\n");
  UsageLine(400, 31, "             /resume        (Go on after the lines an earlier run did)\n");
  UsageLine(400, 31, "             /dry           (Show what would be imported, change nothing)\n");
}

void ImpInit() {
  g_impRun.separator = SwitchCharacter(g_imp.fldsep);
  g_impRun.delimiter = SwitchCharacter(g_imp.delim);
}

// Closes one of the program's own files, forgotten first: a close that
// ends the run (a file handle the engine refuses back) must not find it
// again in the exit step.
void CloseOwnLog(Stream** file) {
  Stream* f = *file;
  *file = nullptr;
  CloseLog(f);
}

// The failure log, opened once the text file is open: a failure log that is
// the text file itself (a rerun of a failure log under its own name) would
// be emptied before a line of it is read, and is refused.
void OpenFailureLog(const char* textName) {
  if (g_imp.failName[0] == '\0') return;
  struct stat text, fail;
  if (stat(g_imp.failName, &fail) == 0 && stat(textName, &text) == 0 && fail.st_dev == text.st_dev &&
      fail.st_ino == text.st_ino) {
    FatalMsg(kExitNoFile, g_program.err,
             "The Failure Log %s is the Text file itself: it would be emptied before it is read.\n",
             g_imp.failName);
  }
  g_impRun.fail = OpenLog(g_imp.failName, "w", "Failure Log", kOpenFatal, StdErr);
}

int ImpRunFile(int count, char** list) {
  (void)count;
  ImpRun& run = g_impRun;
  const char* textName = list[1];
  const char* defName = list[2];
  if (g_program.debug) PrintMsg("DEBUG: text fname: %s; def fname: %s\n", textName, defName);
  run.text = OpenLog(textName, "rt", "Text", kOpenFatal, StdErr);
  OpenFailureLog(textName);
  DefinitionOptions options;
  options.tdir = g_imp.tdir;
  options.debug = g_program.debug != 0;
  static DefinitionFault fault;
  if (ReadDefinition(defName, options, &run.def, &fault) != 0)
    EndOnDefinitionFault(fault, g_program.err);
  run.compoundField = FindField("Compound", NotForImport, StdOut);
  run.pathField = FindField("Path", NotForImport, StdOut);
  run.commentField = FindField("Comment", NotForImport, StdOut);

  uint64_t skip = StartImportMark(textName, StreamFile(run.text));
  ImportLines(skip);
  CloseOwnLog(&run.text);
  return kExitNormal;  // the skeleton makes it 20 when a line failed
}

void ImpExit() {
  ImpRun& run = g_impRun;
  UndoOpenLine();
  ReleaseDefinitionTables(&run.def, g_program.debug != 0);
  CloseOwnLog(&run.fail);
  CloseOwnLog(&run.text);
  if (g_program.stat) StatusMsg(4, "%s", "");
}

}  // namespace

// "1000 lines: 995 imported, 5 failed."; under /resume the lines done by
// the earlier run are "imported before" (its failed lines count as failed).
const CountWords kImpCount = {.one = "line", .many = "lines", .done = "imported",
                              .unchanged = nullptr, .passedOver = "imported before",
                              .dryDone = "would be imported"};

const ProgramDef kImpProgram = {
    .name = "QLImpPro",
    .build = 21,
    .clearScreen = false,
    .minPositional = 2,
    .switches = g_impSwitches,
    .usage = ImpUsage,
    .init = ImpInit,
    .run = ImpRunFile,
    .exit = ImpExit,
    .errorLogTitle = "Error log",
    .count = &kImpCount,
};
