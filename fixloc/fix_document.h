// The correction of one document: FixDocument (the routine of the document
// walk), ReplaceLocation (the /noval pairs) and RebuildPath (the dataset's
// path rules).
#pragma once

#include "lib/profile/profile_record.h"
#include "lib/report/tally.h"

// ReplaceLocation when pairs were given, else RebuildPath; counts the
// document by its outcome. Always 0.
int FixDocument(ProfileRecord* profile, void* context);

// Applies the pairs in order to the profile's Location (first occurrence,
// case-sensitive; later pairs see the result of earlier ones); when one
// applied, writes the profile (QL_update) and logs the old and new
// Location. No document file is touched. A result longer than the field
// (68 characters) is not written but reported to the error stream. Done
// when written, unchanged when no pair applied, failed when refused or the
// write failed.
Outcome ReplaceLocation(ProfileRecord* profile);

// Lets the engine rebuild Location and File; unchanged paths are not
// written. When the document's file is already at the new place only the
// profile is written (QL_update), else UpdPro moves the files. Logs the old
// and new path. Done when written, unchanged when the path is already the
// rules' one, failed on a reported failure.
Outcome RebuildPath(ProfileRecord* profile);
