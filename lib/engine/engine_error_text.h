// Engine result codes as text.
#pragma once

#include <string>

// The text for a result code: the engine's tables for -1..-24 and
// -101..-113 (-22 asks the engine, EngGetErrorText), "Function returned
// FAIL." (200), "Function returned WARNING." (100), the C library's message
// for any other positive code; nullptr when the code has no text (-8, -22
// with an empty engine text, -25..-100, below -113, an unknown errno).
// The pointer stays valid until the next call.
const char* EngErrorText(int code);

// The two-part report line of a failed engine call's result code (with the
// line end), as ReportEngError writes it, with the detail from
// EngGetLastError(): "  Error: (code, detail) text\n"; for code -1 with a
// detail other than 0 and -1 the line names the detail and its text instead:
// "  Error: (-1, detail) <text of detail>\n". A code without text gets
// "  Unknown Message Code".
std::string EngErrorReport(int code);
