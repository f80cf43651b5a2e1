// The strings-file texts the profile page uses, read once (at the first
// page) and kept for the run. All are internal, like the page image; the
// labels hold at most 80 characters.
#pragma once

#include <string>

#include "lib/profile/dates.h"
#include "print/screen_layout.h"

// Label string of print field 0..40.
int PrintFieldLabelString(int field);

struct PageTexts {
  std::string labels[kPrintFieldCount];
  std::string documentProfile;  // 2037
  std::string dataset;          // 267
  std::string additionalInfo;   // 2011
  std::string statusWords[3];   // 3701-3703: Internal, External, Archived
  std::string queued, notApplicable;  // 3706, 3707
  std::string noSecurity, groupSecurity;  // 3873, 3874 (SecurityMode letters)
  std::string archive, remove, archiveAction;  // 3635, 3634 (native), 3678
  std::string documentNumber;   // 1, for the /nopro line
};

// Read on the first call; the same texts afterwards. A string that cannot
// be read ends the run (exit code 5).
const PageTexts& GetPageTexts();

// The date pattern letters and month names, read once for the run.
const DateWords& RunDateWords();

// String `number` (at most 80 characters) in the internal character set, or
// with `native` in the native one.
std::string ReadString(int number, bool native = false);
