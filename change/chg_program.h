// The change program QLChgPro: its switch table, usage text, start-up and
// run (chg_program.cc, in that order), described by kChgProgram.
#pragma once

#include "lib/program/program.h"

extern SwitchDef g_chgSwitches[];
extern const ProgramDef kChgProgram;

// The usage text.
void ChgUsage();

// After the skeleton's start-up: reads the control record's DateFormat and
// the field numbers of Location and File.
void ChgInit();

// Checks the /chg changes (exit code 11 when one is refused) or asks for
// them, shows them and asks for confirmation, then changes every document
// of the list. 0.
int ChgRunList(int count, char** list);
