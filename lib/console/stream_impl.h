// The layout behind Stream (internal to lib/console). The screen streams are
// plain constant objects so that they stay valid to the very end of the
// process; file streams are heap objects made by StreamFromFile.
#pragma once

#include <cstdio>
#include <string>

#include "lib/console/stream.h"

struct Stream {
  enum Kind { kScreenOut, kScreenErr, kFile };
  Kind kind;
};

struct FileStream : Stream {
  std::FILE* file = nullptr;
  std::string name;
  bool held = false;
  std::string held_text;
  StreamGate gate = nullptr;  // asked before text is held; nullptr: always hold
  void* gate_ctx = nullptr;
};

// Writes to the screen (PrintMsg("%s", text)); defined with the output routines.
void ScreenWriteText(const char* text);
