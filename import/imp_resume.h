// Imports that resume: the dataset keeps, for every text file, how many of
// its lines are done and which of them failed (the import mark, written in
// each line's unit with the line's documents). A run with /resume on the
// same file (the same absolute name, size and modification time) skips the
// lines done, writes the failed ones into the failure log again, finishes
// the removals of originals (/del) that the stopped run recorded but had not
// made, and goes on with the next line, compounding with the last imported
// one.
#pragma once

#include <cstdint>
#include <cstdio>

// Finds the mark of the opened text file `name` and decides where the run
// starts: returns the number of lines done before (0 for a run from line
// 1). Under /resume that is the marked count (said on the screen and in the
// success log); a file that changed since an import of it stopped part-way
// ENDS THE RUN with exit code 17. A run from line 1 records a new mark
// (committed at once) unless it is a dry run.
// Under /resume the originals the stopped run had still to remove go now.
uint64_t StartImportMark(const char* name, std::FILE* text);

// The first failed line after `after` among the lines done before (0: none).
uint64_t NextFailedLineBefore(uint64_t after);

// Records line `line` as done (failed or not) with the compounding state
// after it: a write in the line's unit. 0, or the engine's result (reported).
int MarkLineDone(uint64_t line, bool failed);

// Records that the run reached the end of the text file.
void MarkImportComplete();

// Records, in the line's unit, that the original at `path` (native) is to be
// removed once the line's document is committed. 0, or the engine's result
// (reported).
int RecordRemoval(uint64_t line, const char* path);

// The end of a run under /del: every original of this run is removed (the
// removals follow the commits), so the records of them go.
void ForgetRemovals();
