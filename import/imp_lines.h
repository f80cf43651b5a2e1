// The walk over the import's text file, one line at a time: each line is
// split into fields, its document built, stored with its mark in one unit
// and reported; a line that fails goes to the failure log whole.
#pragma once

#include <cstdint>

// Walks the text file (g_impRun.text) from line skip + 1 to its end; lines
// 1 to skip were done by an earlier run (under /resume: the failed ones
// among them are written to the failure log again).
void ImportLines(uint64_t skip);

// The exit step's part: a line whose unit is still open is undone (its
// document goes with it; the line is not marked done).
void UndoOpenLine();
