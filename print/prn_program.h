// The print program QLPrnPro: its switch table, usage text, start-up, run
// and exit step.
#pragma once

#include "lib/cmdline/cmdline.h"
#include "lib/profile/profile_record.h"

// Exit code of a run whose Document Specification List found no document.
constexpr int kExitNothingPrinted = 255;

extern SwitchDef g_prnSwitches[];

// The usage text; the library ends the run with exit code 1 after it.
void PrnUsage();

// Connects to the dataset, registers the exit step, opens the error log and
// the output file (exit code 2 when one cannot be created).
void ProgramInit(const char* programPath);

// Reads the user and the screen definition (exit code 1 when either is
// missing), then prints every document of the list. 0, or 255 when the list
// found no document.
int ProgramRun(int count, char** list);

// One document of the list: its page (or /nopro line) or summary, then the
// activity log, full comment and version history asked for. Always 0.
int PrnDocument(ProfileRecord* profile, void* context);

// The main routine: clear, banner, ProcessArgs.
int PrnMain(int argc, char** argv);
