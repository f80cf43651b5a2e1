/*
 * Measures, decodes, encodes and cuts UTF-8 text held as plain bytes. Utf8SequenceLength judges
 * whether a sequence is well formed, and decoding, validation, counting and cutting build on its
 * answer. A result of 0 ends validation, while the counting and cutting loops take it as a single
 * byte, so they still move forward on malformed input. FormatCut instead inspects the tail of its
 * buffer, because by then the rest of the last character is gone.
 */
#include "lib/charset/utf8.h"

#include <cstdio>
#include <cstring>

namespace {
bool IsCont(unsigned char b) { return (b & 0xC0) == 0x80; }
}  // namespace

std::size_t Utf8SequenceLength(std::string_view s) {
  if (s.empty()) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  unsigned char b = p[0];
  if (b < 0x80) return 1;
  std::size_t need;
  char32_t min;
  if ((b & 0xE0) == 0xC0) {
    need = 2;
    min = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    need = 3;
    min = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    need = 4;
    min = 0x10000;
  } else {
    return 0;
  }
  if (s.size() < need) return 0;
  // The shift keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
  // for four. C0 AF thus decodes to 0x2F, which is below min and refused.
  char32_t cp = b & (0x7F >> need);
  for (std::size_t i = 1; i < need; ++i) {
    if (!IsCont(p[i])) return 0;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  // Overlong forms, surrogates and code points past U+10FFFF are malformed.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return need;
}

char32_t Utf8Decode(std::string_view s, std::size_t* len) {
  if (s.empty()) {
    *len = 0;
    return 0;
  }
  std::size_t n = Utf8SequenceLength(s);
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  // Lengths 0 and 1 share this path, so a malformed byte still reports one byte taken and a caller
  // stepping by *len moves on.
  if (n <= 1) {
    *len = 1;
    return p[0];
  }
  char32_t cp = p[0] & (0x7F >> n);
  for (std::size_t i = 1; i < n; ++i) cp = (cp << 6) | (p[i] & 0x3F);
  *len = n;
  return cp;
}

void Utf8Append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool IsValidUtf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  std::size_t i = 0;
  while (i < s.size()) {
    // Runs of ASCII, most of a text, are stepped over a byte at a time here.
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    std::size_t n = Utf8SequenceLength(s.substr(i));
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::size_t Utf8CharCount(std::string_view s) {
  std::size_t count = 0;
  while (!s.empty()) {
    std::size_t n = Utf8SequenceLength(s);
    s.remove_prefix(n ? n : 1);
    ++count;
  }
  return count;
}

std::size_t Utf8CutBytes(std::string_view s, std::size_t max_bytes) {
  if (s.size() <= max_bytes) return s.size();
  std::size_t pos = 0;
  while (pos < max_bytes) {
    // Measured against all of s, not just its first max_bytes: a sequence straddling the limit
    // would otherwise look malformed and be passed byte by byte, splitting it. With two three-byte
    // characters and a limit of 5, pos stops at 3.
    std::size_t n = Utf8SequenceLength(s.substr(pos));
    if (n == 0) n = 1;
    if (pos + n > max_bytes) break;
    pos += n;
  }
  return pos;
}

std::size_t Utf8PrefixOfChars(std::string_view s, std::size_t max_chars) {
  std::size_t pos = 0;
  for (std::size_t i = 0; i < max_chars && pos < s.size(); ++i) {
    std::size_t n = Utf8SequenceLength(s.substr(pos));
    pos += n ? n : 1;
  }
  return pos;
}

void Utf8CutInPlace(char* text, std::size_t max_bytes) {
  std::size_t len = std::strlen(text);
  if (len <= max_bytes) return;
  text[Utf8CutBytes({text, len}, max_bytes)] = '\0';
}

char* CopyCut(char* dst, std::size_t dst_size, std::string_view src) {
  if (dst_size == 0) return dst;
  // One byte is held back for the terminator; memmove lets src overlap dst.
  std::size_t n = Utf8CutBytes(src, dst_size - 1);
  std::memmove(dst, src.data(), n);
  dst[n] = '\0';
  return dst;
}

std::size_t FormatCut(char* buf, std::size_t size, const char* format, std::va_list args) {
  if (size == 0) return 0;
  int n = std::vsnprintf(buf, size, format, args);
  if (n < 0) {
    buf[0] = '\0';
    return 0;
  }
  if (static_cast<std::size_t>(n) >= size) {
    // vsnprintf cut at a byte: drop a sequence left incomplete at the end.
    std::size_t len = size - 1;
    // Looks back for the lead byte of the last sequence. Three bytes are enough, since an
    // incomplete sequence holds at most three. A lead at distance back has back bytes stored, so
    // it is dropped only when it needs more: C3 as the final byte needs 2 and has 1.
    for (std::size_t back = 1; back <= 3 && back <= len; ++back) {
      unsigned char b = static_cast<unsigned char>(buf[len - back]);
      if (IsCont(b)) continue;
      std::size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
      if (need > back) len -= back;
      break;
    }
    buf[len] = '\0';
    return len;
  }
  return static_cast<std::size_t>(n);
}
