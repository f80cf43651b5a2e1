// The retention due text of a profile page (print field 40): the word for
// what happens to the document and the day it is due.
#pragma once

#include <cstdint>
#include <string>

#include "lib/profile/dates.h"

struct RetentionWords {
  std::string archiveAction;  // string 3678: the type's action that means archive
  std::string archive;        // string 3635, native
  std::string remove;         // string 3634, native
};

// Empty when `days` or `dateRevised` is 0 (the page then has no field 40).
// Otherwise the archive word when `action` (the document type's retention
// action, internal) equals words.archiveAction, else the delete word; a
// blank; and the day after `dateRevised` plus `days` days, formatted by
// `dateFormat`. 15 January 1994 and 30 days give 15 February 1994.
std::string RetentionDueText(PackedDate dateRevised, uint16_t days,
                             const char* action, const RetentionWords& words,
                             const char* dateFormat, const DateWords& dateWords);
