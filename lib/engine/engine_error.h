// Engine result codes as text: the two-part "  Error: (%d, %d) " line that
// every engine failure message is followed by.
#pragma once

#include <string>

#include "lib/console/stream.h"
#include "lib/engine/engine_error_text.h"

// Writes, with FilePrintf on `stream` (nothing for a null stream):
//   "  Error: (code, detail) text\n"  with detail = EngGetLastError();
// for code -1 with a detail other than 0 and -1, the line reports the detail
// code's text instead: "  Error: (-1, detail) <text of detail>\n".
// A code without text gets "  Unknown Message Code". The line is
// EngErrorReport(code) (engine_error_text.h).
void ReportEngError(int code, Stream* stream);
