#include "qlwin/charset.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <cstring>

#include "lib/engine/qlwin.h"
#include "qlwin/store.h"

namespace {

// Code points of 0x80..0x9F; 0 marks the unassigned bytes.
constexpr unsigned short kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void AppendUtf8(std::string& out, unsigned long cp) {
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

// Length of the UTF-8 character that starts with lead byte c (1 for a stray byte).
size_t Utf8Length(unsigned char c) {
  if (c < 0xC0) return 1;
  if (c < 0xE0) return 2;
  if (c < 0xF0) return 3;
  return 4;
}

bool LocaleIsUtf8() {
  const char* cs = nl_langinfo(CODESET);
  // The C/POSIX locale counts as UTF-8: the native text of this system is UTF-8 there.
  return cs == nullptr || std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0 ||
         std::strcmp(cs, "ANSI_X3.4-1968") == 0;
}

// Conversion through iconv for a locale that is not UTF-8; each character
// that does not convert becomes '?'.
std::string IconvConvert(const std::string& in, const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return in;
  std::string out;
  char buf[256];
  char* src = const_cast<char*>(in.data());
  size_t left = in.size();
  while (left > 0) {
    char* dst = buf;
    size_t room = sizeof buf;
    size_t r = iconv(cd, &src, &left, &dst, &room);
    out.append(buf, dst - buf);
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: skip one input byte, write '?'.
      out += '?';
      ++src;
      --left;
    }
  }
  iconv_close(cd);
  return out;
}

// Length of the longest prefix of a native text that fits max bytes
// without splitting a character.
size_t CutNative(const std::string& s, size_t max, bool utf8) {
  if (s.size() <= max) return s.size();
  if (!utf8) return max;
  size_t n = 0;
  while (n < s.size()) {
    size_t len = Utf8Length(static_cast<unsigned char>(s[n]));
    if (n + len > max) break;
    n += len;
  }
  return n;
}

}  // namespace

int Cp1252ToUnicode(unsigned char c) {
  if (c < 0x80 || c >= 0xA0) return c;
  unsigned short cp = kHigh[c - 0x80];
  return cp == 0 ? -1 : cp;
}

int UnicodeToCp1252(unsigned long cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] != 0 && kHigh[i] == cp) return 0x80 + i;
  return -1;
}

std::string Utf8ToCp1252(const std::string& in) {
  std::string out;
  out.reserve(in.size());
  size_t i = 0;
  while (i < in.size()) {
    unsigned char c = static_cast<unsigned char>(in[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    size_t len = Utf8Length(c);
    unsigned long cp = 0;
    bool ok = len > 1 && i + len <= in.size();
    if (ok) {
      cp = c & (0xFF >> (len + 1));
      for (size_t k = 1; k < len; ++k) {
        unsigned char cc = static_cast<unsigned char>(in[i + k]);
        if ((cc & 0xC0) != 0x80) {
          ok = false;
          len = k;
          break;
        }
        cp = (cp << 6) | (cc & 0x3F);
      }
      // An overlong form (C0 AF for "/") is a broken sequence, never the
      // character it spells: it would slip past checks made on the text.
      static const unsigned long kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
      if (ok && cp < kLeast[len]) ok = false;
    } else if (len > 1) {
      // Truncated sequence at the end: consume what is there.
      len = in.size() - i;
      for (size_t k = 1; k < len; ++k)
        if ((static_cast<unsigned char>(in[i + k]) & 0xC0) != 0x80) {
          len = k;
          break;
        }
    }
    int b = ok ? UnicodeToCp1252(cp) : -1;
    out += b < 0 ? '?' : static_cast<char>(b);
    i += len;
  }
  return out;
}

std::string Cp1252ToUtf8(const std::string& in) {
  std::string out;
  out.reserve(in.size() + in.size() / 4);
  for (unsigned char c : in) {
    int cp = Cp1252ToUnicode(c);
    if (cp < 0)
      out += '?';
    else
      AppendUtf8(out, static_cast<unsigned long>(cp));
  }
  return out;
}

unsigned char Cp1252Upper(unsigned char c) {
  if (c >= 'a' && c <= 'z') return c - 0x20;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;  // à..þ except ÷
  switch (c) {
    case 0x9A: return 0x8A;  // š
    case 0x9C: return 0x8C;  // œ
    case 0x9E: return 0x8E;  // ž
    case 0xFF: return 0x9F;  // ÿ
    default: return c;
  }
}

int ConvertInPlace(int direction, char* text, size_t size) {
  if (text == nullptr || (direction != 1 && direction != 2)) return StoreFail(kEngInvalidParam);
  std::string in(text);
  size_t max = size == 0 ? in.size() : size - 1;
  bool utf8 = LocaleIsUtf8();
  std::string out;
  if (direction == 1) {
    out = utf8 ? Utf8ToCp1252(in) : IconvConvert(in, "WINDOWS-1252", nl_langinfo(CODESET));
    if (out.size() > max) out.resize(max);  // one byte a character: any cut is a boundary
  } else {
    out = utf8 ? Cp1252ToUtf8(in) : IconvConvert(in, nl_langinfo(CODESET), "WINDOWS-1252");
    out.resize(CutNative(out, max, utf8));
  }
  std::memcpy(text, out.data(), out.size());
  text[out.size()] = '\0';
  return 0;
}
