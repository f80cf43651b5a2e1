// Messages to the user and the logs.
#include <cstdarg>
#include <cstring>

#include "lib/charset/utf8.h"
#include "lib/report/report.h"

namespace {
constexpr std::size_t kMessageBuffer = 512;
constexpr std::size_t kCenterWidth = 79;
constexpr char kTerminated[] = "     Program Terminated.\n";
}  // namespace

void CenterPrintf(Stream* stream, const char* format, ...) {
  char buf[kMessageBuffer];
  va_list args;
  va_start(args, format);
  FormatCut(buf, sizeof buf, format, args);
  va_end(args);
  // The cut is counted in characters but made at a byte offset, so a multi-byte character is not
  // split.
  buf[Utf8PrefixOfChars(buf, kCenterWidth)] = '\0';
  int pad = (static_cast<int>(kCenterWidth) - static_cast<int>(Utf8CharCount(buf))) / 2;
  // A width of 0 still prints the " " argument whole, so 79 characters come out after one blank; 9
  // characters give (79 - 9) / 2 = 35.
  FilePrintf(stream, "%*s", pad, " ");
  FilePrintf(stream, "%s", buf);
}

char* StrCatList(char* out, std::size_t out_size, ...) {
  if (!out || out_size == 0) return out;
  std::size_t len = 0;
  out[0] = '\0';
  va_list args;
  va_start(args, out_size);
  while (const char* text = va_arg(args, const char*)) {
    CopyCut(out + len, out_size - len, text);
    // Measures what was really copied, not the source, so len stays below out_size after a cut: in
    // 10 bytes "12345" and "67890" give 5, then 9, and later texts have room for the NUL alone.
    len += std::strlen(out + len);
  }
  va_end(args);
  return out;
}

void FatalMsg(int code, Stream* stream, const char* format, ...) {
  char buf[kMessageBuffer];
  va_list args;
  va_start(args, format);
  FormatCut(buf, sizeof buf, format, args);
  va_end(args);
  // Must come before the screen test, so that a null stream is treated as StdErr there too.
  if (!stream) stream = StdErr;
  if (!IsScreenStream(stream)) {
    PrintMsg("%s", buf);
    PrintMsg("%s", kTerminated);
  }
  FilePrintf(stream, "%s", buf);
  FilePrintf(stream, "%s", kTerminated);
  ExitProgram(code == 0 ? kExitFatal : code);
}

void LogMsg(Stream* stream, const char* format, ...) {
  if (!stream) return;
  char buf[kMessageBuffer];
  va_list args;
  va_start(args, format);
  FormatCut(buf, sizeof buf, format, args);
  va_end(args);
  if (IsScreenStream(stream)) {
    StatusMsg(kStatusEndLine, "%s", buf);
    return;
  }
  FilePrintf(stream, "%s\n", buf);
}

void DumpChars(const char* text, std::size_t count, Stream* stream, int final_char) {
  for (std::size_t i = 0; text && i < count; ++i) {
    // Plain char may be signed; without the cast byte 0xC3 could print as <-61> instead of <195>.
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 32 || c > 126)
      FilePrintf(stream, "<%d>", c);
    else
      FilePrintf(stream, "%c", c);
  }
  if (final_char != 0) FilePrintf(stream, "%c", final_char);
}
