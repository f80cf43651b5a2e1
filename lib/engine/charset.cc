// Native <-> internal conversion of the program's texts, and the display
// buffer for native copies in messages.
#include "lib/engine/charset.h"

#include <cstdarg>
#include <cstring>

#include "qlwin/qlwin.h"

namespace {

// A Windows-1252 character takes at most three bytes in UTF-8 (U+20AC and
// the other 0x80..0x9F punctuation), so a full value always fits.
constexpr std::size_t kNativeCopyBytes = kNativeCopyChars * 3 + 1;
constexpr int kNativeCopyRing = 4;

char g_native[kNativeCopyRing][kNativeCopyBytes];
int g_native_next = 0;

}  // namespace

void ConvertStrings(int direction, ...) {
  va_list args;
  va_start(args, direction);
  while (char* text = va_arg(args, char*)) EngConvertText(direction, text, 0);
  va_end(args);
}

char* ConvertText(int direction, char* text, std::size_t capacity) {
  if (text == nullptr || capacity == 0) return text;
  text[capacity - 1] = '\0';
  EngConvertText(direction, text, capacity);
  return text;
}

const char* NativeCopy(const char* text) {
  char* out = g_native[g_native_next];
  g_native_next = (g_native_next + 1) % kNativeCopyRing;
  out[0] = '\0';
  if (text == nullptr) return out;
  std::size_t n = strnlen(text, kNativeCopyChars - 1);
  std::memcpy(out, text, n);
  out[n] = '\0';
  EngConvertText(kToNative, out, kNativeCopyBytes);
  return out;
}
