// The run of the print program: its settings (the switch values) and what it
// keeps from start to end (streams, the copied control record, the user's
// screen definition, the yes and no texts, the first-document flag).
#pragma once

#include <cstddef>

#include "lib/console/stream.h"
#include "qlwin/layout/control.h"
#include "qlwin/layout/screen.h"
#include "qlwin/layout/user.h"
#include "lib/program/program.h"
#include "lib/report/report.h"

// The program's own switch values (the shared ones, /data ... /debug, are
// g_program's, lib/program).
struct PrnSettings {
  char out[kPathSize] = "CON";
  unsigned char ff = 0, sum = 0, summ = 0, add = 0, comm = 0, vers = 0, act = 0, nopro = 0;
  bool summary() const { return sum != 0 || summ != 0; }
};

struct PrnRunState {
  Stream* out = StdOut;  // the output stream: the screen, or the /o file
  Stream* err = StdOut;  // the error stream: the screen, or the /err file
  Stream* outFile = nullptr;  // the output file this run opened, closed at exit
  unsigned char control[layout::control::kSize] = {};
  unsigned char userRecord[layout::user::kSize] = {};
  unsigned char screen[layout::screen::kSize] = {};
  char yes[3] = "";  // string 3630, internal, at most 2 characters
  char no[3] = "";   // string 3631
  bool firstDocument = true;
  int exitCode = 0;
};

extern PrnSettings g_prn;
extern PrnRunState g_run;

// The dataset's versions flag (control byte 222) equals the yes / no text.
bool VersionsFlagIsYes();
bool VersionsFlagIsNo();
