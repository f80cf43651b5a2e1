// The print program QLPrnPro: its switch table, usage text, start-up, run
// and exit step, described by kPrnProgram.
#pragma once

#include "lib/program/program.h"
#include "lib/profile/profile_record.h"

// Exit code of a run whose Document Specification List found no document.
constexpr int kExitNothingPrinted = 255;

extern SwitchDef g_prnSwitches[];
extern const ProgramDef kPrnProgram;

// The usage text.
void PrnUsage();

// After the skeleton's start-up (dataset, error log): /DEBUG turns /stat
// off; opens the output file (exit code 2 when it cannot be created).
void PrnInit();

// Reads the user and the screen definition (exit code 1 when either is
// missing), then prints every document of the list. 0, or 255 when the list
// found no document.
int PrnRunList(int count, char** list);

// Closes the output file.
void PrnExit();

// One document of the list: its page (or /nopro line) or summary, then the
// activity log, full comment and version history asked for. Always 0.
int PrnDocument(ProfileRecord* profile, void* context);
