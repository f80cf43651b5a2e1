// Strings of the strings file by number.
#include "lib/engine/product_strings.h"

#include <algorithm>
#include <cstring>

#include "lib/console/console.h"
#include "lib/engine/charset.h"
#include "lib/engine/engine_error.h"
#include "qlwin/qlwin.h"
#include "lib/report/report.h"

char* GetStr(int number, int flags, char* out, std::size_t size, const char* def,
             Stream* stream) {
  // With no buffer nothing is looked up, so even a missing string does not end the run here.
  if (out == nullptr || size == 0) return out;
  std::memset(out, 0, size);
  char read[kStrMax] = {};
  int rc = EngGetString(number, read, static_cast<int>(std::min(size, kStrMax)));
  if (rc < 0) {
    Stream* to = stream != nullptr ? stream : StdErr;
    LogMsg(to, "Could not get string #%d.", number);
    ReportEngError(rc, to);
    ExitProgram(kExitNoString);
  }
  if (rc == 0 && !(flags & kStrDefault)) {
    // A string the program needs and the file lacks: running on with an
    // empty label, letter or name would show or store blanks.
    Stream* to = stream != nullptr ? stream : StdErr;
    LogMsg(to, "Could not get string #%d.", number);
    LogMsg(to, "  The strings file has no text for it.");
    ExitProgram(kExitNoString);
  }
  // `read` starts zero-filled, so a string without text and a null def leaves "" to copy.
  const char* from = (rc == 0 && def != nullptr) ? def : read;
  std::size_t n = strnlen(from, size - 1);
  std::memcpy(out, from, n);
  out[n] = '\0';
  // Converted in place under the same size because native text can grow: "caf" plus é is 4 bytes
  // and fits a size of 5, but its native form needs 5 and a terminator, so "caf" remains.
  if (flags & kStrNative) ConvertText(kToNative, out, size);
  out[size - 1] = '\0';
  return out;
}

bool StrIs(int number, int flags, const char* text, std::size_t length, const char* def,
           Stream* stream) {
  char str[kStrMax];
  GetStr(number, flags, str, sizeof str, def, stream);
  if (text == nullptr) text = "";
  // For string "I" and text "IE", length 1 matches while length 0 does not, since strcmp runs to
  // both ends.
  if (length == 0) return std::strcmp(str, text) == 0;
  return std::strncmp(str, text, length) == 0;
}
