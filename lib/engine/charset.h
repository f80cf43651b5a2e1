// Conversion between the native character set (what is typed, shown and
// logged: the locale's, UTF-8) and the internal one (what records, keys and
// the engine hold: Windows-1252), through the engine's EngConvertText.
#pragma once

#include <cstddef>

constexpr int kToInternal = 1;  // EngConvertText direction: native -> internal
constexpr int kToNative = 2;    // EngConvertText direction: internal -> native

// Converts each listed text in place; the list ends at the first nullptr
// (so an absent text ends it early, as ConnectDataset relies on).
// To internal a text never grows. To native it may need more bytes than it
// has; since the buffer size is unknown here, the result is cut (at a
// character boundary) to the length the text had. Use ConvertText when the
// buffer size is known.
void ConvertStrings(int direction, ...) __attribute__((sentinel));

// Converts text in place within a buffer of `capacity` bytes; the result is
// cut at a character boundary to capacity - 1 bytes and always terminated.
// A character with no form in the target becomes '?'. Returns text.
char* ConvertText(int direction, char* text, std::size_t capacity);

// Values passed to NativeCopy must be shorter than this many characters.
constexpr std::size_t kNativeCopyChars = 140;

// A native copy of an internal text, held by value: each NativeCopy result
// is its own object, so one message may carry any number of them
//   LogMsg(err, "Error: Unable to move file %s%s to %s%s",
//          NativeCopy(oldLoc).c_str(), NativeCopy(oldFile).c_str(), ...);
// (a temporary lives until the end of the statement). It holds every
// character of the first kNativeCopyChars - 1 in full, even when their
// native form takes several bytes.
class NativeText {
 public:
  const char* c_str() const { return text_; }

 private:
  friend NativeText NativeCopy(const char* text);
  // A Windows-1252 character takes at most three bytes in UTF-8 (U+20AC and
  // the other 0x80..0x9F punctuation), so a full value always fits.
  char text_[kNativeCopyChars * 3 + 1] = "";
};

// The native copy of `text` (internal; at most kNativeCopyChars - 1
// characters of it). nullptr gives "".
NativeText NativeCopy(const char* text);
