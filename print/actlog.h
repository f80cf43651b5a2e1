// The activity log of a document.
#pragma once

#include <string>

#include "lib/profile/dates.h"
#include "lib/profile/profile_record.h"

// One line of the log for the activity record `rec`
// (qlwin/layout/activity.h), without its newline: the local date and
// time (18 columns), the user code (8) and the activity text (30), cut to
// their columns, and with `versions` the version number.
std::string ActivityLine(const unsigned char* rec, bool versions,
                         const char* dateFormat, const DateWords& words);

// The centred title (string 2012), the column headings (strings 277, 278,
// 279 and, when the dataset keeps versions, 284) and one line per activity
// record of `doc`, oldest first.
void PrnActLog(DocNumber doc);
