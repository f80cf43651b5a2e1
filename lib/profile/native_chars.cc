#include "lib/profile/native_chars.h"

#include <cstring>
#include <cwctype>

#include "lib/engine/charset.h"

std::u32string DecodeNative(const char* text) {
  std::u32string out;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p != 0) {
    unsigned char c = *p;
    int extra = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : 0;
    if (c >= 0xF8) extra = 0;
    char32_t cp = extra == 3 ? c & 0x07 : extra == 2 ? c & 0x0F : extra == 1 ? c & 0x1F : c;
    int i = 1;
    for (; i <= extra; ++i) {
      if ((p[i] & 0xC0) != 0x80) break;
      cp = (cp << 6) | (p[i] & 0x3F);
    }
    if (i <= extra) {  // broken sequence: the lead byte stands for itself
      out.push_back(c);
      ++p;
      continue;
    }
    out.push_back(cp);
    p += extra + 1;
  }
  return out;
}

void AppendNative(std::string& out, const std::u32string& chars) {
  for (char32_t c : chars) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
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
    bool small = shifted ? (c % 2 == 0) : (c % 2 == 1);
    return small ? c - 1 : c;
  }
  return static_cast<char32_t>(std::towupper(static_cast<wint_t>(c)));
}

void UpperInternal(char* text) {
  for (auto* p = reinterpret_cast<unsigned char*>(text); *p != 0; ++p) {
    unsigned char c = *p;
    if (c >= 'a' && c <= 'z') *p = c - 32;
    else if (c >= 0xE0 && c <= 0xFE && c != 0xF7) *p = c - 32;
    else if (c == 0x9A || c == 0x9C || c == 0x9E) *p = c - 0x10;  // š œ ž
    else if (c == 0xFF) *p = 0x9F;                                // ÿ
  }
}

void NativeFromInternal(char* out, size_t outSize, const char* value, size_t maxLen) {
  if (outSize == 0) return;
  size_t len = strnlen(value, maxLen);
  if (len > outSize - 1) len = outSize - 1;
  std::memmove(out, value, len);
  out[len] = '\0';
  ConvertText(kToNative, out, outSize);
}
