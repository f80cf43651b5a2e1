// The state of a QLFixLF run: switch values, the Location pairs and the
// streams.
#pragma once

#include <cstddef>

#include "lib/console/stream.h"
#include "lib/engine/dataset.h"

constexpr int kMaxLocationPairs = 15;
constexpr std::size_t kPairTextSize = 81;  // 80 characters + NUL, internal
constexpr std::size_t kFixLogNameSize = 140;

// Exit code of the program's own: a sixteenth /noval switch.
constexpr int kExitTooManyPairs = 10;

// One Location edit: the first occurrence of From becomes To (internal).
struct LocationPair {
  char from[kPairTextSize];
  char to[kPairTextSize];
};

struct LocationPairTable {
  LocationPair pair[kMaxLocationPairs];
  int count;
};

struct FixSettings {
  char data[kDatasetPathSize] = "";
  char strdir[kDatasetPathSize] = "";
  char user[kDatasetPathSize] = "";
  char log[kFixLogNameSize] = "";
  char err[kFixLogNameSize] = "";
  unsigned char noval = 0;  // at least one /noval was given
  unsigned char stat = 0;
  unsigned char debug = 0;
};

struct FixRun {
  LocationPairTable pairs = {};
  Stream* success = nullptr;  // the success log, or none
  Stream* errFile = nullptr;  // the error log, or none
  Stream* err = StdOut;       // where per-document messages go
  bool datasetOpen = false;
};

extern FixSettings g_fix;
extern FixRun g_fixRun;
