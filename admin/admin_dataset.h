// The dataset as QLAdmin works on it: finding the strings file, opening and
// closing the dataset through the engine, and the conversions every table
// codec shares (native <-> internal text, dates in the dataset's DateFormat).
#pragma once

#include <cstdint>
#include <string>

#include "lib/profile/dates.h"
#include "qlwin/qlwin.h"

// A comment holds at most this many bytes with its NUL.
constexpr size_t kCommentBytes = 3000;

// What an open dataset gives the codecs.
struct AdminContext {
  std::string dir;                         // the dataset directory
  unsigned char control[kControlSize] = {};  // its control record
  DateWords dateWords;                     // the strings file's date words, read at the open
  const char* DateFormat() const;
};

// The strings file: `given` when not empty, else QUILLON.CTX beside the
// program (argv0), else in the current directory, else the installation's
// share/quillon/QUILLON.CTX. Empty when none exists.
std::string FindAdminStrings(const char* argv0, const std::string& given);

// Opens dir (no user: QLAdmin acts as the administrator) with the strings
// file and reads the control record into ctx. 0, or 200 with a message on
// standard error.
int OpenAdminDataset(const std::string& dir, const std::string& strings, AdminContext* ctx);
// Commits and closes. 0, or 200 with a message on standard error.
int CloseAdminDataset();

// The engine's last error as one line: "(code, detail) text".
std::string EngineErrorText(int code);

// Native text -> internal, refused (false, *why) when it does not fit
// `width` bytes with its NUL or holds a character the internal set lacks.
bool ToInternal(const std::string& native, size_t width, std::string* out, std::string* why);
// Internal text (at most `width` bytes, up to its NUL) -> native.
std::string ToNative(const char* internal, size_t width);

// Dates as CSV text. Written in the dataset's DateFormat; when that text
// would read back as another date (a two-digit year outside 1970-2069) the
// year is written with four digits. Read with ParseDate; empty = no date.
std::string DateText(uint32_t date, const char* format, const DateWords& words);
bool ParseDateText(const std::string& text, const char* format, const DateWords& words,
                   uint32_t* out, std::string* why);

// Unsigned decimal numbers as CSV text: all digits, at most `max`.
bool ParseUnsigned(const std::string& text, uint64_t max, uint64_t* out, std::string* why);
