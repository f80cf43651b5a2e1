// QLAddPro: adds one profile, with its file copied into storage, for every
// file that matches the file templates of its command line.
#pragma once

#include "lib/cmdline/cmdline.h"
#include "lib/program/program.h"

extern SwitchDef g_addSwitches[];
extern const CountWords kAddCount;
extern const ProgramDef kAddProgram;

void AddUsage();
void AddInit();
int AddRunTemplates(int count, char** list);
void AddExit();
