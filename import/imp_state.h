// QLImpPro's own state: its switch values and what the run keeps from line
// to line. The shared switches and the logs the skeleton opened are
// g_program (lib/program).
#pragma once

#include <cstddef>
#include <cstdint>

#include "import/definition.h"
#include "lib/console/stream.h"
#include "lib/profile/field_table.h"
#include "lib/profile/profile_record.h"
#include "lib/report/report.h"
#include "lib/wpsumm/wpsumm.h"
#include "qlwin/qlwin_import.h"

constexpr std::size_t kImpCharSwitchSize = 81;  // /delim, /fldsep
// The exit code of a /resume that cannot continue: the text file changed
// since the import that stopped part-way.
constexpr int kExitResumeRefused = 17;

// The switch values.
struct ImpSettings {
  char failName[kPathSize] = "";                // /fail: failure log
  unsigned char del = 0;                        // /del: remove each original once stored
  char tdir[kPathSize] = ".";                   // /tdir: where tables are built
  char delim[kImpCharSwitchSize] = "\"";        // /delim: the quote character
  char fldsep[kImpCharSwitchSize] = ",";        // /fldsep: the field separator
  unsigned char resume = 0;                     // /resume: continue after the lines done
};
extern ImpSettings g_imp;

// Where the text file's import stands, as the dataset records it (resume).
struct ImpSource {
  char file[kImportFileMax + 1] = "";  // absolute name, "" when it has none
  ImportMark mark;                     // what is committed or about to be
};

// The run, kept for the whole of it.
struct ImpRun {
  Definition def;            // the definition file (static storage: ~36 KB)
  int separator = ',';       // /fldsep and /delim after the digit rule
  int delimiter = '"';
  Stream* text = nullptr;    // the text file
  Stream* fail = nullptr;    // the failure log, or nullptr
  int compoundField = -1, pathField = -1, commentField = -1;
  // Compounding: the previous imported line's key and document.
  char prevKey[kCompoundBufferSize] = "";
  DocNumber prevDoc = 0;
  uint64_t line = 0;         // lines read so far
  ImpSource source;
  bool unitOpen = false;     // a line's unit is open (undone at exit)
};
extern ImpRun g_impRun;

// The values of one line's document file, read at most once per line.
struct ImpFileValues {
  bool summaryRead = false;
  bool dateRead = false;
  WPSumm summary;
  char fileDate[82] = "";    // FILEDATE in the dataset's date format (native)
};
