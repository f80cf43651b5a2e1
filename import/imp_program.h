// QLImpPro: imports the documents listed in a text file. The program's
// ProgramDef (lib/program) and its switch table.
#pragma once

#include "lib/cmdline/cmdline.h"
#include "lib/program/program.h"

extern SwitchDef g_impSwitches[];
extern const ProgramDef kImpProgram;

// The digit rule of /delim and /fldsep: the first character of the value,
// or, when that is a digit, the character whose decimal code the value is
// (9: a tab).
int SwitchCharacter(const char* value);
