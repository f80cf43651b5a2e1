/*
 * Converts texts between bytes and characters and upper-cases them. Native text is decoded to one
 * char32_t per character, can be upper-cased there, and is encoded back as UTF-8. Internal text
 * has one byte per character, so it can be upper-cased in place and cut at any byte before
 * conversion makes it longer.
 */
#include "lib/profile/native_chars.h"

#include <cstring>
#include <cwctype>
#include <string_view>

#include "lib/charset/cp1252.h"
#include "lib/charset/utf8.h"
#include "lib/engine/charset.h"

std::u32string DecodeNative(const char* text) {
  std::u32string out;
  std::string_view rest(text);
  while (!rest.empty()) {
    std::size_t len;
    out.push_back(Utf8Decode(rest, &len));  // a malformed byte stands for itself
    rest.remove_prefix(len);
  }
  return out;
}

void AppendNative(std::string& out, const std::u32string& chars) {
  for (char32_t c : chars) Utf8Append(out, c);
}

char32_t UpperChar(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c < 0x80) return c;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c < 0x180 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
    // Latin Extended-A pairs capital/small letters as even/odd (shifted by
    // one between 0x139 and 0x148 and from 0x179 on).
    bool shifted = (c >= 0x139 && c <= 0x148) || c >= 0x179;
    // U+0101 is odd and gives U+0100; in the shifted range U+013A is even and gives U+0139.
    bool small = shifted ? (c % 2 == 0) : (c % 2 == 1);
    return small ? c - 1 : c;
  }
  return static_cast<char32_t>(std::towupper(static_cast<wint_t>(c)));
}

void UpperInternal(char* text) {
  for (auto* p = reinterpret_cast<unsigned char*>(text); *p != 0; ++p) *p = Cp1252Upper(*p);
}

void NativeFromInternal(char* out, size_t outSize, const char* value, size_t maxLen) {
  if (outSize == 0) return;
  size_t len = strnlen(value, maxLen);
  if (len > outSize - 1) len = outSize - 1;
  // memmove allows value and out to be the same buffer.
  std::memmove(out, value, len);
  out[len] = '\0';
  ConvertText(kToNative, out, outSize);
}
