/*
 * Upper-cases UTF-8 text in place: each well-formed character is decoded, mapped and written back
 * over its own bytes.
 */
#include "lib/cmdline/upper.h"

#include <cstring>
#include <string_view>

#include "lib/console/utf8.h"

namespace {
char32_t UpperOf(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  // ÿ (0xFF) stays out of the range, since 0xFF - 32 is 0xDF, ß.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;  // à..þ except ÷
  switch (c) {
    case 0x0161: return 0x0160;  // š
    case 0x0153: return 0x0152;  // œ
    case 0x017E: return 0x017D;  // ž
    case 0x00FF: return 0x0178;  // ÿ
    default: return c;
  }
}
}  // namespace

void UpperNativeInPlace(char* text) {
  std::size_t len = std::strlen(text);
  std::size_t pos = 0;
  while (pos < len) {
    std::string_view rest(text + pos, len - pos);
    std::size_t n = Utf8SequenceLength(rest);
    if (n == 0) {
      ++pos;  // a malformed byte stays as it is
      continue;
    }
    std::size_t got;
    char32_t c = Utf8Decode(rest, &got);
    char32_t u = UpperOf(c);
    if (u != c) {
      std::string enc;
      Utf8Append(enc, u);
      // A capital of another length would overwrite the next character or leave a gap, so it is
      // not written.
      if (enc.size() == n) std::memcpy(text + pos, enc.data(), n);
    }
    pos += n;
  }
}
