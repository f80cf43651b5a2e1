// The version history of a document.
#pragma once

#include "lib/profile/profile_record.h"

// ForEachVer flags.
constexpr int kVerCheckAbort = 0x01;  // CheckAbort before each record
constexpr int kVerShowStatus = 0x02;  // "Doc: %8lu Ver: %3d" on the status line

// Gets one version record (qlwin/layout/version.h) and the two values
// passed through; a nonzero result stops the walk.
using VersionRoutine = int (*)(const unsigned char* version, void* a, void* b);

// Calls `routine` for the version records of `doc` in version order, from
// the first record at or after version 1, until a record of another
// document, a record whose version number is `stopVersion`, or the end of
// the table. 0, or the first nonzero result of the routine.
int ForEachVer(DocNumber doc, int stopVersion, int flags, VersionRoutine routine,
               void* a, void* b);

// The centred heading, the column headings (strings 256, 259, 258, 257,
// 260) and two lines per version: number, date, user and file name; then
// the description, indented by seven blanks.
void PrnVerHist(DocNumber doc);
