// The document summary of a WordPerfect 5.1 or 6.0 document file: the nine
// text fields the import and add-profile programs can take profile values
// from. Only the file prefix, the packet index and the summary packet are
// read; the document text never is, and the file is never written.
#pragma once

#include <cstddef>

#include "lib/console/stream.h"

// Capacities of the summary fields, terminator included.
constexpr std::size_t kWPSummFieldSize = 256;
constexpr std::size_t kWPSummAbstractSize = 1024;

// One document summary. Every field is a terminated byte string in the
// document's own character set (nothing is converted); a field the file does
// not supply is empty. A value longer than its field is cut to fit.
struct WPSumm {
  char Name[kWPSummFieldSize];
  char Type[kWPSummFieldSize];
  char Subject[kWPSummFieldSize];
  char Auth[kWPSummFieldSize];
  char Typist[kWPSummFieldSize];
  char Abstract[kWPSummAbstractSize];
  char Abstract1[kWPSummFieldSize];  // Abstract up to its first line feed
  char Account[kWPSummFieldSize];
  char Keywords[kWPSummFieldSize];
};

// Reads the summary of the document file `path` into *summary (zero-filled
// first). 0 when the summary was read; otherwise 200, after the reason and
// "   Unable to read summary for file <path>." went to `stream` (LogMsg; a
// null stream hears nothing). Fields read before a failure keep their values.
//
// A damaged file (offsets or counts outside the file, index blocks that lead
// back to themselves, blocks shorter than their header) gives 200 with a
// message; values of any length are read in bounded pieces and cut to their
// field.
int ReadWPSumm(const char* path, WPSumm* summary, Stream* stream);
