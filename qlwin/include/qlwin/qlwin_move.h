// Engine calls for moving documents between datasets, beyond the ordinal
// table: the dataset's identity, the move record a destination keeps of
// every document copied into it, and a synced commit. Same result
// convention as qlwin.h: 0, or -1 with the detail in EngGetLastError().
//
// A move copies a document into the destination, commits, and only then
// deletes it from the source. The move record, written in the destination
// in the same write group as the copy, names the source dataset and number
// and carries a fingerprint of the source document as it was copied; a run
// that is started again after a crash finds the copy through it and
// completes the move instead of copying the document a second time.
#pragma once

#include <cstddef>
#include <cstdint>

// With keep 1, a dataset closed with EngCloseDataset keeps its connection
// ready for the next EngOpenDataset of the same dataset, which then costs
// little: for a program that switches between two datasets for every step.
// What the program sees is still exactly a close and an open: everything is
// committed at the close (no transaction, cursor, lock or snapshot outlives
// it), and the settings, the control record and the user are read again at
// the open. Off by default; keep 0 closes the kept connections. Nothing is
// kept across a fork.
void EngKeepClosedConnections(int keep);

// Room for a dataset identity: 32 hexadecimal digits and the end.
constexpr int kDatasetIdSize = 33;

// The open dataset's identity, a random 128-bit number as 32 lower-case
// hexadecimal digits, into out (at least kDatasetIdSize bytes). A dataset
// gets it when it is first asked for: with create 1 it is made then (a
// write in the open group), with create 0 the call gives -1/-101 instead.
// A copied dataset directory keeps the identity of its original.
int EngDatasetId(char* out, int size, int create);

constexpr int kMoveFingerprintMax = 32;  // bytes

// What the destination knows of one document copied into it.
struct MoveRecord {
  uint32_t doc = 0;                  // the copy's number in this dataset
  char source[kDatasetIdSize] = {};  // identity of the source dataset
  uint32_t sourceDoc = 0;            // its number there
  unsigned char fingerprint[kMoveFingerprintMax] = {};  // of the source document as copied
  int fingerprintSize = 0;
  int complete = 0;                  // 0 while the copy is still being made
};

// Writes the move record of profile rec->doc of the open dataset (a write
// in the open group), replacing the one of the same document and any one of
// the same source document. The record lives and dies with the profile: a
// delete of the profile, or a change of its number, removes it. -1/-101
// when the profile does not exist; -1/-3 for a bad record.
int EngPutMoveRecord(const MoveRecord* rec);

// The move record of the source document (source, sourceDoc), into *out.
// 0, or -1/-101 when there is none.
int EngFindMoveRecord(const char* source, uint32_t sourceDoc, MoveRecord* out);

// The number EngNewDocNumber would draw now, into the 4 bytes at target,
// drawing nothing (a dry run shows the numbers a move would give). 0, or -1
// with a detail.
int EngPeekDocNumber(void* target);

// Commits the open write group (as EngCommit) and makes everything the
// open dataset has committed durable: synced to disk with the stored files
// written so far, so that a power loss keeps it. 0, or -1 with a detail
// (-107 when the system could not sync).
int EngSyncCommit();
