// The state of a QLChgPro run: the switch values, the change table and what
// the run looks up once (field numbers, letters, streams, date format).
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/program/program.h"

constexpr int kMaxChanges = 15;
constexpr std::size_t kChangeTextSize = 81;  // 80 characters + NUL, internal

// String 688: the status of the profiles whose Location and File may change.
constexpr int kStrLocationStatus = 688;

// Exit codes of the program's own.
constexpr int kExitTooManyChanges = 10;  // a sixteenth /chg switch
constexpr int kExitChangeRefused = 11;   // a /chg From or To value failed its check

// One change: field number in FieldTable, From and To (internal), and their
// numeric forms (number or PackedDate), filled when the changes are shown.
struct ChangeEntry {
  int16_t field;
  char from[kChangeTextSize];
  char to[kChangeTextSize];
  int32_t fromValue;
  int32_t toValue;
};

struct ChangeTable {
  ChangeEntry entry[kMaxChanges];
  int count;
};

// The program's own switch values and flags (the shared ones, /data ...
// /debug, are g_program's, lib/program).
struct ChgSettings {
  unsigned char chg = 0;      // changes came from /chg switches
  unsigned char noval = 0;    // From values are not validated
  unsigned char confirm = 1;  // ask before changing (cleared by /nc)
};

struct ChgRun {
  ChangeTable table = {};
  int locationField = -1;
  int fileField = -1;
  bool inUseSelected = false;
  bool commentSelected = false;
  int valueKind[kMaxChanges] = {};  // FieldValueKind of each change, noted once
  char inUseLetter = 'Y';
  char locationStatus[8] = "";  // string 688: the status whose Location/File may change
  char dateFormat[64] = "";
};

extern ChgSettings g_chg;
extern ChgRun g_chgRun;
