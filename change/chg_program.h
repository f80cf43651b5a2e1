// The change program QLChgPro: its switch table, usage text, start-up, run
// and exit step (chg_program.cc, in that order).
#pragma once

#include "lib/cmdline/cmdline.h"

extern SwitchDef g_chgSwitches[];

// The usage text; ends the run with exit code 1.
void ChgUsage();

// Connects to the dataset, registers the exit step, opens the success and
// error logs (exit code 2 when one cannot be created), reads the control
// record's DateFormat and the field numbers of Location and File.
void ProgramInit(const char* programPath);

// Checks the /chg changes (exit code 11 when one is refused) or asks for
// them, shows them and asks for confirmation, then changes every document
// of the list. 0.
int ProgramRun(int count, char** list);

// The main routine: clear, banner, ProcessArgs.
int ChgMain(int argc, char** argv);
