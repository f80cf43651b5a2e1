// The launcher QLCrePro: its switch table, usage text, start-up and run
// (cre_program.cc, in that order), described by kCreProgram.
#pragma once

#include "lib/program/program.h"

extern SwitchDef g_creSwitches[];
extern const ProgramDef kCreProgram;

// The usage text (with a pause after the required switches).
void CreUsage();

// After the dataset is open: the switch values made internal, the codes
// checked; /ret without /resp ENDS THE RUN with the usage text (exit code
// 1), an invalid code with exit code 10.
void CreInit();

// The run: the given documents, the new profile or version, the response
// file, the paths, the program and its completion. 0, or 20 when the
// program could not be started or a completion call failed.
int CreRunArgs(int count, char** list);

// The exit step's part of the launcher: the short copies removed.
void CreExit();
