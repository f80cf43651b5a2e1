// A plain copy of one file to another, for the launcher's short copies of
// the given documents (CP1, CP2).
#pragma once

#include "lib/console/stream.h"

// Copies `source` to `destination` (native names), which is created anew,
// mode 0600 (whatever had its name is replaced; a symbolic link is not
// followed, at either end). Messages on log: "Cannot open source file %s.  (%d,
// %d)" and "Cannot open destination file %s.  (%d, %d)" (the failed handle,
// the system error number), "Error reading from file %s.", "Error writing
// to %s", "Error writing to file %s.\n   Disk may be full!". After any
// failure the destination is removed. 0 or 200.
int FileCopy(const char* source, const char* destination, Stream* log);
