// Engine calls for imports that resume, beyond the ordinal table: units of
// work that commit whole, and the import mark a dataset keeps of every text
// file imported into it. Same result convention as qlwin.h: 0, or -1 with
// the detail in EngGetLastError().
//
// An import writes each line's documents and the line's mark inside one
// unit, so the mark always says exactly how many lines of the file the
// dataset holds: a kill, a power loss or a failed commit loses whole lines,
// never a document without its mark or a mark without its document. A run
// that is started again after a crash continues after the marked lines.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------- units
// A unit of work: the writes from EngBeginUnit to EngEndUnit commit
// together or not at all. While a unit is open the open write group is not
// committed (not by its size, its age, EngCommit or the commit mode; the
// commit hook does not run); EngEndUnit(1) lets it commit again, at once
// when it is due. EngEndUnit(0) undoes the unit's writes alone (the group's
// earlier writes stay), with the activity records and the removals after
// commit they scheduled. A unit still open when the dataset is closed (or
// the process exits) is undone. Units are short: the dataset's write lock is
// held until the group commits.
// EngBeginUnit: -1/-3 inside a unit, a batch or an operation.
// EngEndUnit: -1/-3 without an open unit; a commit made at its end that
// fails gives -1 with its detail (the group is then lost, as with any
// failed commit).
int EngBeginUnit();
int EngEndUnit(int keep);

// A program that writes many new records (an import) calls this with 1
// before it opens a dataset: the datasets it opens then copy their
// write-ahead log back less often (every 20 000 pages), which makes bulk
// inserts faster at the cost of a larger log file between checkpoints.
// Memory is not affected.
void EngUseBulkCheckpoints(int on);

// ---------------------------------------------------------------- import marks
// The name of a text file as the file system has it (bytes, not converted):
// its absolute path without "." or ".." levels. At most this many bytes.
constexpr std::size_t kImportFileMax = 4096;
// Room for the compounding key of the last imported line (internal).
constexpr std::size_t kImportKeySize = 140;

// What the dataset knows of the import of one text file: the file as the
// run found it, how many of its lines are done (imported or failed), and
// the compounding state after the last of them.
struct ImportMark {
  uint64_t size = 0;      // the file's size in bytes
  int64_t mtime = 0;      // its modification time, nanoseconds since 1970
  uint64_t lines = 0;     // lines done: lines 1 to `lines`
  uint64_t failed = 0;    // how many of them failed (EngNextImportFailure)
  uint32_t prevDoc = 0;   // document of the last line imported, 0 = none
  char prevKey[kImportKeySize] = "";  // its Compound value
  int complete = 0;       // 1: the run reached the end of the file
};

// The mark of file (a name as described above) into *out. 0, or -1/-101
// when none is kept.
int EngGetImportMark(const char* file, ImportMark* out);

// Writes the mark of file (a write in the open group), replacing the one
// kept. failedLine, when not 0, adds that line to the file's failed lines;
// a mark with lines == 0 forgets the failed lines kept before (a new import
// of the file). -1/-3 for a bad name or a failed line beyond mark->lines.
int EngSetImportMark(const char* file, const ImportMark* mark, uint64_t failedLine);

// The first failed line of file after line `after` into *line. 0, or
// -1/-102 when there is none.
int EngNextImportFailure(const char* file, uint64_t after, uint64_t* line);

// The originals an import under /del removes once their documents are
// committed: each is recorded in its line's unit (the path as the file
// system has it, at most kImportFileMax bytes), so that a run started again
// after a crash can finish removals that the crash cut short (the removal
// itself follows the commit, outside the dataset).
// EngAddImportRemoval: a write in the open group; -1/-3 for a bad name or
// path. EngNextImportRemoval: the first recorded removal of file after line
// `after` (its line into *line, its path into path, size bytes); -1/-102 when
// there is none, -1/-3 when path is too small. EngClearImportRemovals: forgets
// every removal recorded for file (a write).
int EngAddImportRemoval(const char* file, uint64_t line, const char* path);
int EngNextImportRemoval(const char* file, uint64_t after, uint64_t* line, char* path,
                         std::size_t size);
int EngClearImportRemovals(const char* file);
