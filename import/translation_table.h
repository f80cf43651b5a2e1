// Translation tables: a sorted text file that maps values of the import's
// text file to profile values, built once at start-up into a file of
// fixed-length records in the temporary directory and searched on disk by
// halving, one record read per step, so memory stays flat whatever the
// table's size.
//
// Source: one entry per line, the key in double quotes, a comma, the value
// (quoted or not); further fields are ignored. Lines are sorted ascending,
// compared byte by byte with the letters A-Z taken as a-z; equal neighbours
// are allowed.
//
// Built file (little-endian):
//   offset 0  2 bytes  record length L: the longest source line
//          2  4 bytes  number of records N: the source's lines
//          6  2 bytes  key kind, 0 (text keys)
//          8  N x L    the lines in order, each padded with zero bytes to L
//                      (a line of exactly L bytes has no terminator)
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/console/stream.h"
#include "lib/report/report.h"

constexpr std::size_t kTableHeaderSize = 8;
constexpr std::size_t kTableRecordMax = 4095;  // the longest source line
constexpr std::size_t kDefaultValueChars = 80;

// The built file of one definition entry.
struct TranslationTable {
  char path[kPathSize] = "";  // the built file; "" = no table
  Stream* file = nullptr;     // open for the run from the first lookup on
  uint16_t recordLength = 0;
  uint32_t records = 0;
};

// The built file's path for a source: the directory tdir ("" = the current
// one) joined with the source's file name, its extension (if any) replaced
// by "RND": CODES.TXT in any directory becomes <tdir>/CODES.RND. False when
// that does not fit out (size bytes); a cut name would name another file.
bool BuiltTablePath(char* out, std::size_t size, const char* tdir, const char* source);

// Builds the table file `built` from the text file `source`. The caller
// accounts for the two file handles (RequestHandle twice before,
// ReleaseHandle twice after). Shows "Building %s" and then "Built %s" (the
// built path) on the status line. 0 when built; otherwise 200 after a
// message on `stream`:
//   the source does not open: "Cannot open the Table input file: %s\n";
//   the built file cannot be made: "Cannot open the Table output file: %s\n";
//   a short write: "Error writing to %s! %d\n" (built path, errno);
//   a line sorts before the one above it: "File %s is not sorted
//   correctly!" (source), "Prev line was: %s\n", "Curr line is : %s\n";
//   closing fails: "Error writing to the Destination Table file %s.";
//   a line longer than 4095 characters, a NUL byte, a source that cannot
//   be read (a directory) or that changes while it is read: a line naming
//   the source (and the line).
// The table is written to a new file beside `built` and renamed over it
// only when complete, so a failed build leaves no table behind and never
// writes through a link that stands at the built path.
int BuildTable(const char* source, const char* built, Stream* stream);

// The described lookup: opens the table file (ENDS THE RUN with exit code 2
// when it does not open: "Cannot open the Table file: %s"), searches it by
// halving, closes it; one file handle is requested and released around it.
// Returns the record whose first characters equal key (letters A-Z matched
// without regard to case), terminated, in a buffer that stays valid until
// the next lookup; or nullptr. A damaged table file ENDS THE RUN
// (exit code 2).
const char* TableLookup(const char* tablePath, Stream* log, const char* key);

// The same on a table that stays open for the run: opened (and one handle
// requested) at its first lookup, closed by CloseTable.
const char* TableFind(TranslationTable* table, Stream* log, const char* key);

// Closes a table opened by TableFind and releases its handle; keeps path.
void CloseTable(TranslationTable* table);

// Translates value (a buffer of capacity bytes) through the table: the key
// is the value in double quotes; a record found gives its second field
// (ParseText ".S", separator ",", delimiter '"'); no record gives the
// default when it is not empty. 0 with value replaced, or 200 after a
// message on err: "Line formated incorrectly in Translation file %s.  Line
// was: %s\n" (built path, record) or "Translation Error: %s is not in table
// and no default is supplied\n" (the quoted key). Under debug a result of 0
// shows "Field as translated: %s\n".
int Translate(char* value, std::size_t capacity, TranslationTable* table,
              const char* defaultValue, Stream* err, bool debug);
