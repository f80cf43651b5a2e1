// The engine's result codes as text: the tables of its error codes and the
// C library's messages. Needs nothing but the engine, so that code outside
// the console's programs (the billing library) can name errors the same way.
#include "lib/engine/engine_error_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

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

constexpr std::size_t kEngineTextSize = 200;

char g_text[kEngineTextSize];

// The C library's message for errno value `code`, or nullptr when it has
// none of its own (glibc answers "Unknown error N" for those).
const char* RunTimeText(int code) {
  char buf[kEngineTextSize];
  const char* text = strerror_r(code, buf, sizeof buf);
  if (text == nullptr || std::strncmp(text, "Unknown error", 13) == 0) return nullptr;
  std::snprintf(g_text, sizeof g_text, "%s", text);
  return g_text;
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
  const char* text;
  if (code == -1 && (detail == -1 || detail == 0)) {
    text = "General error";
  } else {
    text = EngErrorText(code == -1 ? detail : code);  // after -1: the detail's own text
    if (text == nullptr) text = "  Unknown Message Code";
  }
  // A code whose detail is -22 (the engine's own text, e.g. -3 for a
  // malformed QuickSeek string) gets that text after its own: the engine
  // says why.
  char why[kEngineTextSize] = "";
  if (code != -1 && detail == -kEngineOwnText && code != detail) {
    EngGetErrorText(why, static_cast<int>(sizeof why));
    why[sizeof why - 1] = '\0';
  }
  char line[2 * kEngineTextSize + 64];
  if (why[0] == '\0')
    std::snprintf(line, sizeof line, "  Error: (%d, %d) %s\n", code, detail, text);
  else
    std::snprintf(line, sizeof line, "  Error: (%d, %d) %s - %s\n", code, detail, text, why);
  return line;
}
