/*
 * Measures UTF-8 text by the bytes that start a character, which decides both where AppendColumn
 * and AppendCut cut and how many blanks AppendColumn adds.
 */
#include "print/text_columns.h"

#include <cstring>

namespace {
bool Continues(unsigned char c) { return (c & 0xC0) == 0x80; }

// Bytes of the first `width` characters of text.
size_t PrefixBytes(const char* text, int width) {
  size_t i = 0;
  int chars = 0;
  while (text[i] != '\0') {
    if (!Continues(static_cast<unsigned char>(text[i]))) {
      // The stop comes at the start of the next character, so the last one keeps all its bytes:
      // "été" at width 2 gives 3 bytes.
      if (chars == width) break;
      ++chars;
    }
    ++i;
  }
  return i;
}
}  // namespace

size_t CharCount(const char* text) {
  size_t n = 0;
  for (; *text != '\0'; ++text)
    if (!Continues(static_cast<unsigned char>(*text))) ++n;
  return n;
}

void AppendCut(std::string& out, const char* text, int width) {
  out.append(text, PrefixBytes(text, width < 0 ? 0 : width));
}

void AppendColumn(std::string& out, const char* text, int width, bool cut) {
  size_t bytes = cut ? PrefixBytes(text, width < 0 ? 0 : width) : std::strlen(text);
  out.append(text, bytes);
  // Counted over the appended bytes only; text that fills or exceeds the width gets no blanks.
  size_t chars = 0;
  for (size_t i = 0; i < bytes; ++i)
    if (!Continues(static_cast<unsigned char>(text[i]))) ++chars;
  if (width > 0 && chars < static_cast<size_t>(width))
    out.append(static_cast<size_t>(width) - chars, ' ');
}
