// Native <-> internal conversion of the program's texts, and the native
// copies of internal texts for messages.
#include "lib/engine/charset.h"

#include <cstdarg>
#include <cstring>

#include "qlwin/qlwin.h"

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

NativeText NativeCopy(const char* text) {
  NativeText copy;
  if (text == nullptr) return copy;
  std::size_t n = strnlen(text, kNativeCopyChars - 1);
  std::memcpy(copy.text_, text, n);
  copy.text_[n] = '\0';
  EngConvertText(kToNative, copy.text_, sizeof copy.text_);
  return copy;
}
