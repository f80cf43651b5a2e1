// Records read ahead. A walk that reads a batch of profiles with one cursor
// and hands them out one by one later (a range of documents, 100 at a time)
// asks, before it hands out each, whether it is still what a read would
// give now; when it may not be, the walk reads that profile again.
//
//   EngWatchProfiles(low, high) names the profiles the walk still holds
//   (document numbers low..high; low > high: none);
//   EngViewMark() is a number that stays the same while no read of the
//   dataset can give anything else than before for a watched profile: it
//   changes when the reads come to see another process's commit (a new read
//   transaction or write group after one), when this process writes a
//   watched profile (an insert, a rewrite from or to a watched number, a
//   delete), when an operation or a write group of this process is undone,
//   and when the dataset is closed or opened. Where the reads cannot share a
//   transaction it changes at every call.
//
// Same result convention as qlwin.h; EngWatchProfiles and EngViewMark do
// not touch the last error.
#pragma once

#include <cstdint>

void EngWatchProfiles(uint32_t low, uint32_t high);
uint64_t EngViewMark();

// The batch itself, in one call: as EngGetNext(0, 1, ...) over and over
// from the cursor of the profile table, into the 573-byte records one after
// another at `records`, until one has a DocNumber above `last` (it is kept
// and counted), max were read, or a read fails. *count: the records read.
// 0, or the failing read's result (-1/-102 at the end of the table).
int EngGetNextProfiles(uint32_t last, void* records, int max, int* count);
