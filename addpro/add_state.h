// The state of a QLAddPro run: its switch values (the 25 profile-field
// switches among them), the file-derived variables, what start-up found
// (the response file, the workstation, the retrieve application, the
// /docnum number) and what the run keeps for every file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/cmdline/cmdline.h"
#include "lib/console/stream.h"
#include "lib/profile/profile_record.h"
#include "lib/program/program.h"
#include "lib/wpsumm/wpsumm.h"
#include "qlwin/layout/workstation.h"

// Exit codes of the program's own.
constexpr int kExitAddRefused = 11;       // a start-up check refused a switch value
constexpr int kExitNoResponseFile = 12;   // the response file could not be created

// The profile-field switches by their index (the order of the run's checks
// and of its debug lines): 0 /user ... 8 /id, 9-24 /c01-/c16.
enum AddField {
  kFieldUser = 0,
  kFieldType = 1,
  kFieldName = 2,
  kFieldApp = 3,
  kFieldAuth = 4,
  kFieldRev = 5,
  kFieldSec = 6,
  kFieldEnv = 7,
  kFieldId = 8,
  kFieldCustom1 = 9,  // custom field n is index 8 + n
};
constexpr int kFieldCount = 25;
constexpr int CustomOf(int index) { return index - 8; }

// The file-derived variables, "!" names (matched without regard to case).
enum AddVariable {
  kVarWPName, kVarWPType, kVarWPSubject, kVarWPAuthor, kVarWPTypist, kVarWPAbstract,
  kVarWPAbstract1, kVarWPAccount, kVarWPKeywords,  // the summary's fields
  kVarFileDate, kVarFileName, kVarPathName,
  kVarCount,
  kNoVariable = -1,
};

// One profile-field switch. `value` holds the switch's text as given
// (native), then from start-up on the field's value in the internal
// character set; for a variable field the text of its variable is taken
// for each file instead.
struct FieldSwitch {
  char value[kSwitchValueSize] = "";
  unsigned char given = 0;
  int variable = kNoVariable;
};

// The switch values of the program's own (the shared ones are g_program's).
struct AddSettings {
  FieldSwitch field[kFieldCount];
  char docnum[kSwitchValueSize] = "";  // /docnum
  unsigned char docnumGiven = 0;
  char resp[kPathSize] = "";           // /resp: the response file (native)
  unsigned char respGiven = 0;
  unsigned char del = 0;               // /del: remove each source once its profile is stored
  unsigned char credate = 0;           // /credate: creation date := the file's date
};

// Which kinds of variable the run uses (filled in for each file only then).
struct VariableUse {
  bool summary = false, fileDate = false, fileName = false, pathName = false;
  bool any() const { return summary || fileDate || fileName || pathName; }
};

// The variables' texts for the file at hand, internal.
struct FileVariables {
  WPSumm summary = {};
  char fileDate[32] = "";
  char fileName[kPathSize] = "";
  char pathName[kPathSize] = "";
};

struct AddRun {
  VariableUse uses;
  Stream* response = nullptr;       // the response file in use, or nullptr
  unsigned char workstation[layout::workstation::kSize] = {};  // the /id record found
  char retrieveApp[16] = "";        // the retrieve application's code, once found
  bool retrieveFound = false;
  uint32_t pendingDocnum = 0;       // the /docnum number until the first file is handled
  const unsigned char* control = nullptr;
  char dateFormat[32] = "";
  FileVariables vars;
};

extern AddSettings g_add;
extern AddRun g_addRun;
