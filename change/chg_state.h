// The state of a QLChgPro run: the switch values, the change table and what
// the run looks up once (field numbers, letters, streams, date format).
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/console/stream.h"
#include "lib/engine/dataset.h"

constexpr int kMaxChanges = 15;
constexpr std::size_t kChangeTextSize = 81;  // 80 characters + NUL, internal
constexpr std::size_t kLogNameSize = 140;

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

// Switch values and flags (the switch table writes them).
struct ChgSettings {
  char data[kDatasetPathSize] = "";
  char strdir[kDatasetPathSize] = "";
  char user[kDatasetPathSize] = "";
  char log[kLogNameSize] = "";
  char err[kLogNameSize] = "";
  unsigned char chg = 0;      // changes came from /chg switches
  unsigned char noval = 0;    // From values are not validated
  unsigned char stat = 0;     // status display
  unsigned char confirm = 1;  // ask before changing (cleared by /nc)
  unsigned char debug = 0;    // tracing on the screen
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
  Stream* success = nullptr;    // the success log, or none
  Stream* errFile = nullptr;    // the error log, or none
  Stream* err = StdOut;         // where per-document messages go
  bool datasetOpen = false;
};

extern ChgSettings g_chg;
extern ChgRun g_chgRun;
