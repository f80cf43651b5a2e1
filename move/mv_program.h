// The move program QLMove: its switch table, usage text, start-up, run and
// exit step (mv_program.cc, in that order), described by kMoveProgram.
#pragma once

#include "lib/program/program.h"

extern SwitchDef g_mvSwitches[];
extern const ProgramDef kMoveProgram;

// The usage text.
void MvUsage();

// After the source is open: the destination asked for when /dest is
// missing, the logs (error log created, success log appended to with its
// header), the source code for /Upn and the source's identity.
void MvInit();

// Moves every document of the list, then the count line. 0, or 20 when a
// document failed.
int MvRunList(int count, char** list);

// The program's part of the exit sequence: a move cut short is finished as
// far as it can be; the status line is ended under /Stat.
void MvExit();
