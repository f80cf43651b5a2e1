// The fix-location program QLFixLF: its switch table, usage text, start-up,
// run and exit step (fix_program.cc, in that order).
#pragma once

#include "lib/cmdline/cmdline.h"

extern SwitchDef g_fixSwitches[];

// The usage text; ends the run with exit code 1.
void FixUsage();

// Connects to the dataset, registers the exit step, opens the success and
// error logs (exit code 2 when one cannot be created).
void ProgramInit(const char* programPath);

// Corrects every document of the list (External and In Use documents are
// passed over). 0.
int ProgramRun(int count, char** list);

// The main routine: clear, banner, ProcessArgs.
int FixMain(int argc, char** argv);
