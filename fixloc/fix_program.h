// The fix-location program QLFixLF: its switch table, usage text and run
// (fix_program.cc, in that order), described by kFixProgram.
#pragma once

#include "lib/program/program.h"

extern SwitchDef g_fixSwitches[];
extern const ProgramDef kFixProgram;

// The usage text.
void FixUsage();

// Corrects every document of the list (External and In Use documents are
// passed over). 0.
int FixRunList(int count, char** list);
