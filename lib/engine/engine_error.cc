// The engine error texts and the two-part error report.
#include "lib/engine/engine_error.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "lib/console/console.h"
#include "lib/engine/held_logs.h"
#include "qlwin/qlwin.h"

namespace {

// Engine errors -1..-24, indexed by the code without its sign. -8 has no
// text; -22 is the engine's own (EngGetErrorText).
const char* const kEngineTexts[] = {
    nullptr,
    "General error",
    "No memory available",
    "Invalid parameter",
    "Undefined security group",
    "User may not directly access file",
    "Locking error",
    "Database error",
    nullptr,
    "Data error",
    "Error accessing data server",
    "Error getting control information",
    "Locations segments are circular",
    "Error opening transport connection",
    "The search references were not freed",
    "Error initializing strings",
    "Comment in use",
    "Got previous comment for edit",
    "Tried to put wrong comment",
    "Too many search hits",
    "User's strings file not found",
    "Quick Seek functions not available",
    nullptr,
    "Server paused",
    "Null memory handle (out of memory)",
};
constexpr int kEngineLast = 24;
constexpr int kEngineOwnText = 22;

// Record-access errors -101..-113, indexed by -code - 101.
const char* const kRecordTexts[] = {
    "Record not found",
    "No prior record for this request",
    "End of file",
    "Beginning of file",
    "Primary key already exists",
    "Out of memory",
    "I/O error",
    "File does not exist",
    "Max files exceeded",
    "Record changed by another user",
    "Index corrupted",
    "File not open",
    "Seek into file failed",
};
constexpr int kRecordFirst = 101;
constexpr int kRecordLast = 113;

constexpr const char* kUnknownText = "  Unknown Message Code";
constexpr std::size_t kEngineTextSize = 200;

char g_text[kEngineTextSize];

// While the detail of a -1 result is reported, the first code of the line.
int g_saved_first_code = 0;

// The C library's message for errno value `code`, or nullptr when it has
// none of its own (glibc answers "Unknown error N" for those).
const char* RunTimeText(int code) {
  char buf[kEngineTextSize];
  const char* text = strerror_r(code, buf, sizeof buf);
  if (text == nullptr || std::strncmp(text, "Unknown error", 13) == 0) return nullptr;
  std::snprintf(g_text, sizeof g_text, "%s", text);
  return g_text;
}

// One report line for `code`: "(code, detail)", or "(saved first code,
// code)" while the detail of a -1 result is reported; then the text.
std::string ReportLine(int code, int detail) {
  const char* text = EngErrorText(code);
  if (text == nullptr) text = kUnknownText;
  char line[kEngineTextSize + 64];
  if (g_saved_first_code != 0) {
    std::snprintf(line, sizeof line, "  Error: (%d, %d) %s\n", g_saved_first_code, code, text);
  } else {
    std::snprintf(line, sizeof line, "  Error: (%d, %d) %s\n", code, detail, text);
  }
  return line;
}

}  // namespace

const char* EngErrorText(int code) {
  if (code == kEngFail) return "Function returned FAIL.";
  if (code == kEngWarning) return "Function returned WARNING.";
  if (code > 0) return RunTimeText(code);
  if (code == -kEngineOwnText) {
    g_text[0] = '\0';
    EngGetErrorText(g_text, static_cast<int>(sizeof g_text));
    g_text[sizeof g_text - 1] = '\0';
    return g_text[0] != '\0' ? g_text : nullptr;
  }
  if (code < 0 && -code <= kEngineLast) return kEngineTexts[-code];
  if (-code >= kRecordFirst && -code <= kRecordLast) return kRecordTexts[-code - kRecordFirst];
  return nullptr;
}

std::string EngErrorReport(int code) {
  int detail = EngGetLastError();
  if (code == -1 && (detail == -1 || detail == 0)) {
    char line[64];
    std::snprintf(line, sizeof line, "  Error: (%d, %d) %s\n", -1, detail, "General error");
    return line;
  }
  if (code == -1) {
    g_saved_first_code = -1;
    std::string line = ReportLine(detail, 0);
    g_saved_first_code = 0;
    return line;
  }
  return ReportLine(code, detail);
}

void ReportEngError(int code, Stream* stream) {
  if (stream == nullptr) return;
  // The text is made before anything is written: writing to a log may ask
  // the engine about its write group.
  FilePrintf(stream, "%s", EngErrorReport(code).c_str());
  // The detail is in the report now: a held log that waited for it may be
  // committed out.
  MakeRoomInHeldLogs();
}
