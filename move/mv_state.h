// The state of a QLMove run: its switch values, the two datasets and the
// source deletions still to do. (Every document is counted once, by what
// became of it, with CountOutcome: lib/report/tally.h.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "lib/engine/dataset.h"
#include "lib/program/program.h"
#include "lib/profile/profile_record.h"
#include "qlwin/qlwin_move.h"

// Size of the destination path (the /dest value): 139 characters and the end.
constexpr std::size_t kDestPathSize = 140;
// The source dataset code kept for /Upn: at most 65 characters.
constexpr std::size_t kSourceCodeSize = 66;
// The comment carried from the source to the destination.
constexpr int kMoveCommentSize = 3000;

// The program's own switch values (the shared ones, /data /strdir /user
// /stat /debug, are g_program's, lib/program).
struct MvSettings {
  char dest[kDestPathSize] = "";     // /dest: native until start-up, then internal
  char logName[kPathSize] = "";      // /Log: success log, appended to
  char errName[kPathSize] = "";      // /err: error log, created anew
  unsigned char noRenum = 0;         // /NoRenum: the copy keeps the source number
  unsigned char noVal = 0;           // /NoVal: no code checks
  unsigned char upn = 0;             // /Upn: source code and number before the name
};

// Which dataset is open (the engine keeps one at a time).
enum class OpenSide { kNone, kSource, kDest };

// A document copied into the destination whose deletion from the source
// waits for the destination's synced commit.
struct PendingDelete {
  DocNumber source = 0;   // its number in the source
  DocNumber copy = 0;     // its copy's number in the destination
  uint64_t fingerprint = 0;  // of the source document as it was copied
  bool deleted = false;   // deleted, but the run ended before the commit was known
};

struct MvRun {
  char destGiven[kDestPathSize] = "";  // the destination as given (native), for the log header
  char sourceCode[kSourceCodeSize] = "";
  char sourceId[kDatasetIdSize] = "";  // the source's identity ("" in a dry run that has none)
  OpenSide open = OpenSide::kNone;
  bool closeFailed = false;            // a close failed; `open` may be stale
  // A copy being made in the destination (its number), 0 when none: the exit
  // step deletes it again when the run ends in the middle.
  DocNumber copyInProgress = 0;
  std::deque<PendingDelete> pending;  // left in it until done: the exit step finds the rest
  int64_t pendingSinceMs = 0;          // when the oldest pending deletion was queued
  DocNumber predicted = 0;             // dry run: the last new number shown
};

extern MvSettings g_mv;
extern MvRun g_mvRun;
