// The state of a QLFixLF run: its switch values and the Location pairs.
#pragma once

#include <cstddef>

#include "lib/program/program.h"

constexpr int kMaxLocationPairs = 15;
constexpr std::size_t kPairTextSize = 81;  // 80 characters + NUL, internal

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

// The program's own switch values (the shared ones, /data ... /debug, are
// g_program's, lib/program).
struct FixSettings {
  unsigned char noval = 0;  // at least one /noval was given
};

struct FixRun {
  LocationPairTable pairs = {};
};

extern FixSettings g_fix;
extern FixRun g_fixRun;
