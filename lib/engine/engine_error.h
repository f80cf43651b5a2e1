// Engine result codes as text: the two-part "  Error: (%d, %d) " line that
// every engine failure message is followed by.
#pragma once

#include <string>

#include "lib/console/stream.h"

// The text for a result code: the engine's tables for -1..-24 and
// -101..-113 (-22 asks the engine, EngGetErrorText), "Function returned
// FAIL." (200), "Function returned WARNING." (100), the C library's message
// for any other positive code; nullptr when the code has no text (-8, -22
// with an empty engine text, -25..-100, below -113, an unknown errno).
// The pointer stays valid until the next call.
const char* EngErrorText(int code);

// Writes, with FilePrintf on `stream` (nothing for a null stream):
//   "  Error: (code, detail) text\n"  with detail = EngGetLastError();
// for code -1 with a detail other than 0 and -1, the line reports the detail
// code's text instead: "  Error: (-1, detail) <text of detail>\n".
// A code without text gets "  Unknown Message Code".
void ReportEngError(int code, Stream* stream);

// The text ReportEngError writes for `code` (with the line end), without writing it.
std::string EngErrorReport(int code);
