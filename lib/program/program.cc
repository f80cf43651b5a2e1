// The program skeleton: start, start-up, run and exit step of every utility.
#include "lib/program/program.h"

#include "lib/console/console.h"
#include "lib/engine/dataset.h"

ProgramState g_program;

namespace {

const ProgramDef* g_def = nullptr;

void ExitStep(void*) {
  ProgramState& p = g_program;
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
    p.err = p.errFile = OpenLog(p.errName, p.logMode, def.errorLogTitle, kOpenFatal, StdErr);
  if (def.init) def.init();
}

int Run(int count, char** list) { return g_def->run ? g_def->run(count, list) : kExitNormal; }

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
