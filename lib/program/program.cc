// The program skeleton: start, start-up, run and exit step of every utility.
#include "lib/program/program.h"

#include <string>

#include "lib/console/console.h"
#include "lib/console/screen.h"
#include "lib/engine/dataset.h"

ProgramState g_program;

namespace {

const ProgramDef* g_def = nullptr;
bool g_counted = false;  // the count line was shown

// The count line of a walking program, once, when its walk began: at the
// end of the run, or first thing in the exit step when the run ended early
// (a user abort, a fatal error), so the screen tells how far it got. It
// ends the status line (LogMsg on the screen), wherever that stood.
void ShowCountLine() {
  if (g_def->count == nullptr || g_counted || !TallyStarted()) return;
  g_counted = true;
  // Text left on the row without a status line (a form feed after the last
  // page) stays: the count line goes on a row of its own.
  if (StatusLineLength() == 0 && CurrentScreen().col() != 0) PrintMsg("\n");
  LogMsg(StdOut, "%s", CountLine(*g_def->count, Tally(), g_program.dry != 0).c_str());
}

void ExitStep(void*) {
  ProgramState& p = g_program;
  if (g_def->finish) g_def->finish();
  ShowCountLine();
  if (g_def->exit) g_def->exit();
  CloseLog(p.success);
  p.success = nullptr;
  CloseLog(p.errFile);
  p.errFile = nullptr;
  p.err = StdOut;
  if ((g_def->options & kClearStatusAtExit) && p.stat) StatusMsg(0, "%s", "");
  EndDataset(&p.datasetOpen);
}

void StartUp(const char* programPath) {
  const ProgramDef& def = *g_def;
  ProgramState& p = g_program;
  if (p.dry) {
    SetDryRun(true);
    PrintMsg("%s\n", kDryRunLine);
  }
  if ((def.options & kDebugSetsStat) && p.debug) p.stat = 1;
  if (!(def.options & kNoDataset)) {
    bool withUser = !(def.options & kOpenWithoutUser);
    ConnectDataset(programPath, p.data, p.strdir, nullptr, &p.datasetOpen,
                   withUser ? p.user : nullptr);
    if (!withUser) ConvertText(kToInternal, p.user, sizeof p.user);
  }
  AddExitHandler(ExitStep, nullptr);
  if (p.logName[0] != '\0')
    p.success = OpenLog(p.logName, p.logMode, def.successLogTitle, kOpenFatal, StdErr);
  if (p.errName[0] != '\0')
    p.err = p.errFile = OpenErrorLog(p.errName, p.logMode, def.errorLogTitle, kOpenFatal, StdErr);
  if (p.dry) {
    // A dry run's logs say so first: they are never taken for a real run's.
    LogMsg(p.success, "%s", kDryRunLine);
    LogMsg(p.errFile, "%s", kDryRunLine);
  }
  if (def.init) def.init();
}

// The program's result is the exit code, but a walk that counted failures
// did not do everything asked: 20 in place of 0.
int Run(int count, char** list) {
  ResetTally();
  int code = g_def->run ? g_def->run(count, list) : kExitNormal;
  ShowCountLine();
  if (g_def->count != nullptr && code == kExitNormal && Tally().anyFailed())
    code = kExitSomeFailed;
  return code;
}

int Main(int argc, char** argv) {
  const ProgramDef& def = *g_def;
  if (def.clearScreen) ClearScreen();
  Banner(def.name, def.version, def.build);
  return ProcessArgs(argc, argv, def.switches, def.minPositional, ProgramName(), Run, StartUp,
                     def.usage);
}

}  // namespace

void ShowUsage(const char*) { UsageError(); }

int ProgramMain(const ProgramDef& def, int argc, char** argv) {
  g_def = &def;
  RunProgram(def.name, argc, argv, Main);
}
