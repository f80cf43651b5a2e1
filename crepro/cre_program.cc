// QLCrePro: creates the document that receives another program's result (a
// new profile, or with /ver a new version), starts that program with the
// paths of one or two given documents and of the new one, waits for it and
// completes the files. Switch table, usage text, start-up and run (the
// skeleton, lib/program, does the rest).
#include "crepro/cre_program.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstring>

#include "crepro/cre_documents.h"
#include "crepro/cre_launch.h"
#include "crepro/cre_result.h"
#include "crepro/cre_state.h"
#include "lib/console/console.h"
#include "lib/engine/dataset.h"
#include "lib/profile/profile.h"
#include "lib/replace/entry_text.h"
#include "qlwin/qlwin.h"

CreSettings g_cre;
CreRun g_creRun;

SwitchDef g_creSwitches[] = {
    DataSwitch(),
    StrdirSwitch(),
    DebugSwitch(),
    UserSwitch(SW_REQUIRED),
    {"TYPE",   g_cre.type, sizeof g_cre.type, nullptr,       nullptr, SW_VALUE | SW_REQUIRED | SW_UPPER},
    {"APP",    g_cre.app,  sizeof g_cre.app,  nullptr,       nullptr, SW_VALUE | SW_REQUIRED | SW_UPPER},
    {"NAME",   g_cre.name, sizeof g_cre.name, nullptr,       nullptr, SW_VALUE},
    {"AUTH",   g_cre.auth, sizeof g_cre.auth, nullptr,       nullptr, SW_VALUE | SW_UPPER},
    {"SEC",    g_cre.sec,  sizeof g_cre.sec,  nullptr,       nullptr, SW_VALUE | SW_UPPER},
    {"RESP",   g_cre.resp, sizeof g_cre.resp, nullptr,       nullptr, SW_VALUE},
    {"RET",    nullptr,    0,                 &g_cre.ret,    nullptr, SW_NOVALUE},
    {"RUNMIN", nullptr,    0,                 &g_cre.runmin, nullptr, SW_NOVALUE},
    {"VER",    g_cre.ver,  sizeof g_cre.ver,  nullptr,       nullptr, SW_VALUE},
    HelpSwitch("H"),
    HelpSwitch("?"),
    HelpSwitch("HELP"),
    kEndOfSwitches,
};

void CreUsage() {
  UsageLine(400, 31, "\n    Quillon Create Profile utility.\n");
  UsageLine(400, 31, "        For use with Quillon %s for %s.\n", "4.0", "Windows");
  UsageLine(400, 31, "\n    USAGE:  %s <doc #1> <ver #> [<doc #2> <ver #>]\n", ProgramName());
  UsageLine(400, 31, "            <program> [// switches and additional arguments to program]\n");
  UsageLine(400, 31, "\n        program - Program to receive 2 or 3 file paths.\n");
  UsageLine(400, 31, "\n        Required switches:\n");
  UsageLine(400, 31, "              /user=<user code>\n");
  UsageLine(400, 31, "              /type=<document type>\n");
  UsageLine(400, 31, "              /app=<application code>\n");
  PressAKey(0);
  UsageLine(400, 31, "\n        Optional switches:\n");
  UsageLine(400, 31, "              /data=<Quillon DATAPATH>\n");
  UsageLine(400, 31, "              /strdir=<Quillon strings directory>\n");
  UsageLine(400, 31, "              /auth=<author>\n");
  UsageLine(400, 31, "              /sec=<security code>\n");
  UsageLine(400, 31, "              /name=<name of new profile or version>\n");
  UsageLine(400, 31, "              /ver=<document number to receive new version>\n");
  UsageLine(400, 31, "              /resp=<QL response file name>\n");
  UsageLine(400, 31, "              /ret        (Have QL retrieve new profile)\n");
}

namespace {

// A switch value converted to internal in place. A character the internal
// set lacks would be stored as '?', a different text from the one given:
// such a value is refused (usage text, exit code 1).
void ToInternal(char* value, std::size_t size) {
  if (value[0] == '\0') return;
  std::string native = value;
  if (!StoreEntryTextMsg(value, size, native.c_str())) UsageError();
}

}  // namespace

// Start-up after the dataset is open: the switch values made internal, the
// codes checked (each check names what it refuses), /ret without /resp.
void CreInit() {
  CreSettings& s = g_cre;
  ToInternal(s.type, sizeof s.type);
  ToInternal(s.app, sizeof s.app);
  ToInternal(s.name, sizeof s.name);
  ToInternal(s.auth, sizeof s.auth);
  ToInternal(s.sec, sizeof s.sec);

  bool invalid = false;
  invalid |= CheckUserCode(g_program.user, StdOut) != kCheckValid;
  invalid |= CheckApplicationCode(s.app, StdOut) != kCheckValid;
  invalid |= CheckDocumentType(s.type, StdOut) != kCheckValid;
  if (s.auth[0] != '\0') invalid |= CheckUserCode(s.auth, StdOut) != kCheckValid;
  if (s.sec[0] != '\0') invalid |= CheckSecurity(s.sec, StdOut) != kCheckValid;

  if (s.ret && s.resp[0] == '\0') {
    PrintMsg("The /ret switch must be accompanied by the /resp switch\n");
    PressAKey(0);
    UsageError();
  }
  if (invalid) ExitProgram(kExitCreRefused);
}

namespace {

void DebugArguments(int count, char** list) {
  struct rlimit stack;
  long size = getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY
                  ? static_cast<long>(stack.rlim_cur)
                  : -1;
  PrintMsg("\nStack size: %ld\n", size);
  PrintMsg("\nargv in main2....\n");
  for (int i = 1; i < count; ++i) PrintMsg("cur_arg:  %d    str:  %s\n", i, list[i]);
}

}  // namespace

int CreRunArgs(int count, char** list) {
  CreRun& run = g_creRun;
  if (g_program.debug) DebugArguments(count, list);
  TakeArguments(count, list, run);

  ReadInDoc(run.first);
  if (run.hasSecond) ReadInDoc(run.second);

  // The new document with its own path first: a path request that fails
  // for it leaves no document without a program to write its file.
  StoreNewDocument(run);
  DocNumber result = ProfileDocNumber(run.result);
  if (g_cre.resp[0] != '\0') WriteResponseFile(g_cre.resp, result, g_cre.ret);

  GetDocPath(run, kSlotFirst, run.first.number, run.first.version, run.first.file,
             kOamPathGiven);
  if (run.hasSecond)
    GetDocPath(run, kSlotSecond, run.second.number, run.second.version, run.second.file,
               kOamPathGiven);
  if (g_program.debug) {
    PrintMsg("Paths for docs. 1 (and 2 if given) are done.\n");
    PrintMsg("Doc.1: %s\nDoc.2: %s\n", run.nativePath[kSlotFirst].c_str(),
             run.nativePath[kSlotSecond].c_str());
  }

  // The program may itself open the dataset; everything stored so far is
  // committed here (a close that fails ends the run with 7 before the
  // program could write into a document the dataset does not hold).
  CloseDataset(&g_program.datasetOpen, kHowFatal, StdErr);
  if (run.target != 0)
    PrintMsg("\nNew version added for document %lu.\n", static_cast<unsigned long>(result));
  else
    PrintMsg("\nNew document number is %lu.\n", static_cast<unsigned long>(result));
  if (g_program.debug) ListOpenHandles();

  LaunchOutcome launched = RunProgram(run);
  WaitProgram(run, launched);
  int failed = CompleteFiles(run);
  return (failed > 0 || !launched.started) ? kExitSomeFailed : kExitNormal;
}

void CreExit() { RemoveShortCopies(); }

const ProgramDef kCreProgram = {
    .name = "QLCrePro",
    .build = 20,
    .clearScreen = false,
    .minPositional = 3,
    .switches = g_creSwitches,
    .usage = CreUsage,
    .init = CreInit,
    .run = CreRunArgs,
    .exit = CreExit,
};
