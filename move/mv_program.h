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

// Moves every document of the list (each counted once: moved, passed
// over or failed; the skeleton shows the count line and ends with 20 when
// one failed). 0.
int MvRunList(int count, char** list);

// Before the count line of a run that ends early: a move cut short is
// finished as far as it can be (mv_document.h).
void MvFinish();

// The status line is ended under /Stat.
void MvExit();
