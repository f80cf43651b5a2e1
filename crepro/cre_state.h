// The state of a QLCrePro run: its switch values, the given documents, the
// document that receives the program's result, the three paths and the
// path-request table whose completion calls end the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/cmdline/cmdline.h"
#include "lib/docfiles/version_record.h"
#include "lib/profile/profile_record.h"
#include "lib/program/program.h"
#include "lib/report/report.h"

// Exit code of the program's own: an invalid code, a failed path request
// or version addition. (A program that did not start or a completion call
// that failed ends the run with the shared kExitSomeFailed, 20.)
constexpr int kExitCreRefused = 10;

// Slots of the path-request table.
constexpr int kSlotNew = 0;
constexpr int kSlotFirst = 1;
constexpr int kSlotSecond = 2;
constexpr int kSlotCount = 3;

// The title of a new profile or version is stored cut to this many characters.
constexpr std::size_t kTitleChars = 70;

// The program's own switch values (the shared ones, /data, /strdir, /user
// and /debug, are g_program's, lib/program). Values are internal after the
// start-up, the program name and /resp stay native.
struct CreSettings {
  char type[kSwitchValueSize] = "";  // /type (required, upper-cased)
  char app[kSwitchValueSize] = "";   // /app (required, upper-cased)
  char name[kSwitchValueSize] = "";  // /name: start of the title
  char auth[kSwitchValueSize] = "";  // /auth (upper-cased; default: the user)
  char sec[kSwitchValueSize] = "";   // /sec (upper-cased; default: the first document's)
  char resp[kSwitchValueSize] = "";  // /resp: response file name
  char ver[kSwitchValueSize] = "";   // /ver: document that receives a new version
  unsigned char ret = 0;             // /ret: the response file asks to retrieve
  unsigned char runmin = 0;          // /RUNMIN: accepted, no effect here
};

// One given document: its number, the version asked, its profile and the
// name of that version's file.
struct GivenDocument {
  DocNumber number = 0;
  uint16_t version = 0;
  ProfileRecord profile = {};
  VersionRecord record = {};
  char file[layout::version::kFile.width] = "";  // internal
};

// One path request: what the completion call after the run needs.
struct PathRequest {
  DocNumber doc = 0;  // 0: the slot is empty
  uint16_t version = 0;
  int completion = 0;  // kOamCompleteNew or kOamCompleteGiven (qlwin/qlwin.h)
};

struct CreRun {
  GivenDocument first;
  GivenDocument second;
  bool hasSecond = false;
  const char* program = nullptr;  // the name as given (its case kept)
  char** extra = nullptr;         // further arguments for the program (null-ended)
  int extraCount = 0;
  DocNumber target = 0;           // /ver: the document that gets the new version
  ProfileRecord result = {};      // the new profile, or the target as it is now
  char path[kSlotCount][kPathSize] = {};  // the paths as the engine gave them (internal)
  std::string nativePath[kSlotCount];     // the same, as the program gets them
  PathRequest request[kSlotCount] = {};
};

// The profile's current version number.
inline uint16_t CurrentVersion(const ProfileRecord& p) {
  return layout::GetU16(p.bytes, layout::profile::kVersionNumber);
}

extern CreSettings g_cre;
extern CreRun g_creRun;
