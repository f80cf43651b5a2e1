/*
 * Converts text between UTF-8 and Windows-1252 and upper-cases in both, with one table for the
 * bytes 0x80..0x9F, where the two sets disagree. Both directions of the code point mapping read
 * that table, and the string conversions are loops around them. Upper-casing is defined once, on
 * the Windows-1252 byte; the code point and in-place UTF-8 forms go through that byte and back.
 * The functions keep no state between calls.
 */
#include "lib/charset/cp1252.h"

#include <cstring>

#include "lib/charset/utf8.h"

namespace {

// Code points of 0x80..0x9F; 0 marks the unassigned bytes.
constexpr unsigned short kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Length of the UTF-8 character that starts with lead byte c (1 for a stray byte).
std::size_t LeadLength(unsigned char c) {
  // Bytes 0xF8 and up also count as four long; the least-value check then leaves them at 0x10000
  // or more, which has no Windows-1252 form, so they still end as '?'.
  if (c < 0xC0) return 1;
  if (c < 0xE0) return 2;
  if (c < 0xF0) return 3;
  return 4;
}

}  // namespace

int Cp1252ToUnicode(unsigned char c) {
  if (c < 0x80 || c >= 0xA0) return c;
  unsigned short cp = kHigh[c - 0x80];
  return cp == 0 ? -1 : cp;
}

// Code points 0x80..0x9F are not passed through: 0x81 is absent from the table and gives -1.
int UnicodeToCp1252(unsigned long cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] != 0 && kHigh[i] == cp) return 0x80 + i;
  return -1;
}

unsigned char Cp1252Upper(unsigned char c) {
  if (c >= 'a' && c <= 'z') return c - 0x20;
  // Subtracting 0x20 from 0xF7 (÷) would give 0xD7 (×); 0xFF lies outside the range because its
  // capital is at 0x9F.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;  // à..þ except ÷
  switch (c) {
    case 0x9A: return 0x8A;  // š
    case 0x9C: return 0x8C;  // œ
    case 0x9E: return 0x8E;  // ž
    case 0xFF: return 0x9F;  // ÿ
    default: return c;
  }
}

char32_t UpperOfCp1252Letter(char32_t c) {
  int b = UnicodeToCp1252(c);
  if (b < 0) return c;
  return static_cast<char32_t>(Cp1252ToUnicode(Cp1252Upper(static_cast<unsigned char>(b))));
}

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
    char32_t u = UpperOfCp1252Letter(c);
    if (u != c) {
      std::string enc;
      Utf8Append(enc, u);
      // The write is in place, so a capital of another encoded length would overwrite or strand
      // bytes; it is skipped.
      if (enc.size() == n) std::memcpy(text + pos, enc.data(), n);
    }
    pos += n;
  }
}

std::string Utf8ToCp1252(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  std::size_t i = 0;
  while (i < in.size()) {
    unsigned char c = static_cast<unsigned char>(in[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    std::size_t len = LeadLength(c);
    unsigned long cp = 0;
    bool ok = len > 1 && i + len <= in.size();
    if (ok) {
      // Keeps the lead byte's payload bits. For E2 82 AC the mask is 0x0F, leaving 2; the next
      // bytes make it 0x82, then 0x20AC, which maps to 0x80.
      cp = c & (0xFF >> (len + 1));
      for (std::size_t k = 1; k < len; ++k) {
        unsigned char cc = static_cast<unsigned char>(in[i + k]);
        if ((cc & 0xC0) != 0x80) {
          ok = false;
          // Consumes only the bytes before the offending one, so that it is read afresh: C3
          // followed by "(" gives "?(".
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
      for (std::size_t k = 1; k < len; ++k)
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

std::string Cp1252ToUtf8(std::string_view in, char32_t unassigned) {
  std::string out;
  // Only an estimate: a byte can grow to three, as 0x80 (€) does.
  out.reserve(in.size() + in.size() / 4);
  for (unsigned char c : in) {
    int cp = Cp1252ToUnicode(c);
    Utf8Append(out, cp < 0 ? unassigned : static_cast<char32_t>(cp));
  }
  return out;
}

bool AsciiEqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}
