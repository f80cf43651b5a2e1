// The full comment of a document, wrapped at 79 columns.
#pragma once

#include "lib/profile/profile_record.h"

// A centred heading (string 42), then every line of the document's comment
// through WrapLine. A comment that cannot be read is reported on the error
// stream after the heading, and nothing more is printed. With /DEBUG the
// comment buffer is dumped to the screen first.
void PrnComment(const ProfileRecord& profile);

// Prints one line of internal text on the output stream as lines of at most
// 79 characters (see WrapPieces), converted to native, CheckAbort before
// each printed line.
void WrapLine(const char* text);
