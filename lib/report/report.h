// Messages, logs and banner: how the programs speak. Streams and the
// output routines underneath are in lib/console/console.h.
#pragma once

#include <cstddef>

#include "lib/console/console.h"

// Result codes of library and program routines.
constexpr int kDone = 0;       // done
constexpr int kWarning = 100;  // done with a warning / lookup failed, caller may go on
constexpr int kFailed = 200;   // failed and reported

// Size of the path buffers that the described records and switch values use.
constexpr std::size_t kPathSize = 140;

// Prints the start-up banner: "\n", the centred line
// "Quillon <name>  Version <prefix><build as %02d>", a centred line naming
// the Quillon utilities, "\n"; then sets the may-show flag, so the next
// output shows the screen. Version prefixes: 1 "1.", 200..299 "2.",
// 300 "3.0-", 310 "3.1-", 400 "4.0-", others "????-" after
// "\nVersion is %d\n".
void Banner(const char* name, int version, int build);

// One line centred in 79 columns (text cut to 79 characters; at least one
// blank before it).
void CenterPrintf(Stream* stream, const char* format, ...) QL_PRINTF(2, 3);

// Empties out, then appends each text in turn until the nullptr; cut to
// out_size - 1 bytes (at a character boundary). Returns out.
char* StrCatList(char* out, std::size_t out_size, ...) __attribute__((sentinel));

// ENDS THE RUN. Formats (512 bytes), writes the text and
// "     Program Terminated.\n" to the stream, and also to the screen when the
// stream is a file; then ExitProgram(code), code 0 becoming 9.
// A null stream means the screen.
[[noreturn]] void FatalMsg(int code, Stream* stream, const char* format, ...) QL_PRINTF(3, 4);

// One message line: nothing for a null stream; on a screen stream the text
// (512 bytes) ends the status line (StatusMsg option 2); on a file the text
// and "\n".
void LogMsg(Stream* stream, const char* format, ...) QL_PRINTF(2, 3);

// OpenFileMsg's "how".
constexpr int kOpenFatal = 3;        // report on standard error, ExitProgram(2)
constexpr int kOpenReport = 0x8000;  // report on `report`, return nullptr
constexpr int kOpenQuiet = 0;        // (any other value) no report, nullptr

// Opens the file with the fopen mode. On failure reports
// "Cannot open " + "the <title> " (when title is non-empty) + "file: <name>\n"
// as `how` says. With kOpenFatal it ENDS THE RUN (exit code 2).
Stream* OpenFileMsg(const char* name, const char* mode, const char* title, int how,
                    Stream* report);

// Closes a stream from OpenFileMsg (held text written first). Returns the
// close result, 0 for a null stream.
int CloseFile(Stream* file);

// True when the file system knows the name (any kind of file).
bool FileExists(const char* name);

// Deletes the file: kDone, or kFailed (no message).
int RemoveFile(const char* name);

// Writes count bytes of text to the stream: "<%d>" for a byte below 32 or
// above 126, the character otherwise; then the final character unless 0.
void DumpChars(const char* text, std::size_t count, Stream* stream, int final_char);

// Appends the path separator "/" when the path does not end in one and the
// buffer has room. An empty path stays empty (it means the current
// directory). Returns the length before the append.
std::size_t AddBackslash(char* path, std::size_t capacity);

// out receives the directory of path with its trailing "/" ("" when the path
// has no directory), or the file name with its extension. Cut to out_size.
void PathDir(char* out, std::size_t out_size, const char* path);
void PathName(char* out, std::size_t out_size, const char* path);
