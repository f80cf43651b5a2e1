// The program skeleton: every utility describes itself once in a ProgramDef
// and hands it to ProgramMain. The skeleton does the rest of the start and
// the end, the same way for every program.
//
// What a program provides (its own directory, e.g. change/):
//   - its switch table (SwitchDef[], ended by kEndOfSwitches): its own
//     switches, plus one line per shared switch it takes, made by the
//     helpers below (DataSwitch(), StrdirSwitch(), UserSwitch(), LogSwitch(),
//     ErrSwitch(), StatSwitch(), DebugSwitch(), DrySwitch(), HelpSwitch("?"),
//     ...), in the order its usage text gives them;
//   - its usage routine (UsageLine lines; the skeleton ends with exit 1);
//   - optional routines: init (after the dataset and the logs are open),
//     run (the work, given the positional arguments; its result is the exit
//     code) and exit (the program's own part of the exit sequence: the files
//     it opened itself);
//   - for a program that walks documents, lines or files: the words of its
//     count line (ProgramDef::count), and one CountOutcome per item walked
//     (lib/report/tally.h; the document walks of lib/doclist count what
//     they refuse or cannot read themselves);
//   - a ProgramDef naming all that, and a main() of one line:
//       int main(int argc, char** argv) { return ProgramMain(kChgProgram, argc, argv); }
//
// What the skeleton does for it, in this order:
//   1. refuses a second running copy of the program for the same user
//      (RunProgram, lib/console): exit code 6, the refusal on standard error
//      and in the transcript;
//   2. clears the screen (unless the ProgramDef says not to), prints the
//      banner (name, version, build);
//   3. ProcessArgs with the switch table and the minimum number of
//      positional arguments: response files, switches, usage errors (exit 1,
//      the help switches too), the program name set to argv[0]'s base name;
//   4. start-up: with /dry the line "Dry run: nothing is changed." and a dry
//      run (lib/engine/dry_run.h: the library's writes change nothing and the
//      dataset is opened read-only); /debug turns on /stat when the
//      ProgramDef asks for it; ConnectDataset with /data, /strdir and /user
//      (ENDS THE RUN with 8 or 5 when there is no dataset or strings file);
//      registers the exit step; opens the success log (/log) and the error
//      log (/err) with OpenLog, mode "w", under the ProgramDef's titles (a
//      log that does not open ENDS THE RUN with exit code 2; a dry run's logs
//      start with the dry-run line); then the program's init;
//   5. the program's run, with the positional arguments; its result is the
//      exit code of a normal end; then, for a walking program whose walk
//      began, the count line ("1000 documents: 990 changed, 6 passed over,
//      4 failed.", on the screen only), and exit code 20 in place of 0 when
//      anything failed or a list item was refused;
//   6. the exit sequence, however the run ends (normal end, FatalMsg, a
//      usage error after start-up, a user abort, a signal): the program's
//      finish routine (work the count line reports on), the count line
//      when the walk began and it was not shown yet, the program's exit
//      routine, then the success and error logs are closed (their held text
//      follows the final commit), the status line is cleared under /stat when
//      the ProgramDef asks for it, and the dataset is closed (EndDataset).
//      Then the console's "   Exiting ..." step.
//
// Shared state: g_program holds the shared switch values and what the
// skeleton opened (the logs and the error stream); programs read it
// (g_program.err is where per-document messages go: the /err file or the
// screen; g_program.success is the /log file or nullptr).
#pragma once

#include <cstddef>

#include "lib/cmdline/cmdline.h"
#include "lib/console/stream.h"
#include "lib/engine/dataset.h"
#include "lib/report/report.h"
#include "lib/report/tally.h"

// The shared switch values and what the skeleton opened for the run.
struct ProgramState {
  char data[kDatasetPathSize] = "";    // /data: dataset path
  char strdir[kDatasetPathSize] = "";  // /strdir: strings directory
  char user[kDatasetPathSize] = "";    // /user: user code (internal after start-up)
  char logName[kPathSize] = "";        // /log: success log file name
  char errName[kPathSize] = "";        // /err: error log file name
  unsigned char stat = 0;              // /stat: status display
  unsigned char debug = 0;             // /debug: tracing on the screen
  const char* logMode = "w";           // how the success and error logs open ("a": a
                                       // resumed run goes on where the last one stopped)
  unsigned char dry = 0;               // /dry: go through everything, change nothing

  bool datasetOpen = false;
  Stream* success = nullptr;  // the success log, or nullptr (no /log)
  Stream* errFile = nullptr;  // the error log, or nullptr (no /err)
  Stream* err = StdOut;       // where messages about one document go
};

extern ProgramState g_program;

// ProgramDef options.
constexpr unsigned kDebugSetsStat = 0x01;     // /debug also turns on /stat
constexpr unsigned kClearStatusAtExit = 0x02;  // the exit step blanks the status line under /stat
constexpr unsigned kOpenWithoutUser = 0x04;    // the dataset is opened without /user
                                               // (which is still made internal)
constexpr unsigned kNoDataset = 0x08;          // the program opens no dataset

struct ProgramDef {
  const char* name;             // built-in name ("QLChgPro"): lock, banner
  int version = 400;            // banner version code
  int build = 0;                // banner build number
  bool clearScreen = true;      // ClearScreen before the banner
  int minPositional = 1;        // fewer: "Required argument(s) missing." and usage
  SwitchDef* switches = nullptr;
  UsageRoutine usage = nullptr;  // prints the usage text; the run then ends with 1
  void (*init)() = nullptr;      // after the dataset and logs are open
  int (*run)(int count, char** list) = nullptr;  // list[1..count-1]: positional
  // The exit sequence's first step, before the count line: finishes the
  // work a run that ends early still owes its documents (QLMove's pending
  // source deletions), counting it.
  void (*finish)() = nullptr;
  void (*exit)() = nullptr;      // after the count line: the program's own files
  unsigned options = 0;          // k* above
  const char* successLogTitle = "Success Log";
  const char* errorLogTitle = "Error Log";
  // The count line's words, for a program that walks documents, lines or
  // files (nullptr: no count line, no exit code 20).
  const CountWords* count = nullptr;
};

// Runs the program as described at the top. Does not return.
[[noreturn]] int ProgramMain(const ProgramDef& def, int argc, char** argv);

// ---- Shared switches: one line each of a program's switch table ----------

// The handler of the help switches: the usage text, exit code 1.
void ShowUsage(const char* value);

constexpr SwitchDef DataSwitch() {
  return {"DATA", g_program.data, sizeof g_program.data, nullptr, nullptr, SW_VALUE | SW_PATH};
}
constexpr SwitchDef StrdirSwitch() {
  return {"STRDIR", g_program.strdir, sizeof g_program.strdir, nullptr, nullptr, SW_VALUE | SW_PATH};
}
// extra: more rule bits (SW_REQUIRED where the user must be named).
constexpr SwitchDef UserSwitch(std::uint16_t extra = 0) {
  return {"USER", g_program.user, sizeof g_program.user, nullptr, nullptr,
          static_cast<std::uint16_t>(SW_VALUE | SW_UPPER | extra)};
}
constexpr SwitchDef LogSwitch() {
  return {"LOG", g_program.logName, sizeof g_program.logName, nullptr, nullptr, SW_VALUE | SW_PATH};
}
constexpr SwitchDef ErrSwitch() {
  return {"ERR", g_program.errName, sizeof g_program.errName, nullptr, nullptr, SW_VALUE | SW_PATH};
}
constexpr SwitchDef StatSwitch() {
  return {"STAT", nullptr, 0, &g_program.stat, nullptr, SW_NOVALUE};
}
constexpr SwitchDef DrySwitch() {
  return {"DRY", nullptr, 0, &g_program.dry, nullptr, SW_NOVALUE};
}
constexpr SwitchDef DebugSwitch() {
  return {"DEBUG", nullptr, 0, &g_program.debug, nullptr, SW_NOVALUE | SW_HELP};
}
// "?", "H" and "HELP".
constexpr SwitchDef HelpSwitch(const char* name) {
  return {name, nullptr, 0, nullptr, ShowUsage, SW_HELP};
}
constexpr SwitchDef kEndOfSwitches = {nullptr, nullptr, 0, nullptr, nullptr, 0};
