// Summary mode: one heading line, then two lines per document.
#pragma once

#include "lib/console/stream.h"
#include "lib/profile/profile_record.h"

// The heading line: the seven headings (strings 2221, 2342, 2343, 2222,
// 2344, 2345, 2346), each padded or cut to its column (9, 13, 9, 9, 9, 11,
// 11 characters) and followed by a blank, then "\n". 0, or 200 with
// "Nowhere to print header!" on `err` when there is no output stream.
// A null control means the dataset's (ReadControl).
int PrnSumHead(const unsigned char* control, Stream* out, Stream* err);

// The two summary lines of a document: number (right-aligned in 8 columns),
// date created, author, type, application, custom fields 1 and 2 under the
// headings; then four blanks and the document name.
// With doc != 0 the profile is read here (and copied into `profile` when
// given); with doc 0 `profile` is used as it is. Results: 0; 200 with
// "No document specified to display!" (neither given), "Nowhere to show
// profile information!" (no output stream) or "Could not find document #"
// and the number (not readable) on `err`.
int PrnSum(DocNumber doc, ProfileRecord* profile, const unsigned char* control,
           Stream* out, Stream* err);
