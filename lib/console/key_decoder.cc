#include "lib/console/key_decoder.h"

#include "lib/charset/utf8.h"

namespace {
// Length of the escape sequence at the start of s (which begins with ESC),
// 0 when incomplete, or 1 for ESC not followed by a sequence opener.
std::size_t EscapeLength(const std::string& s) {
  if (s.size() < 2) return 0;
  char second = s[1];
  if (second == '[') {
    // CSI: parameter and intermediate bytes, then one final byte 0x40-0x7E.
    for (std::size_t i = 2; i < s.size(); ++i) {
      unsigned char b = static_cast<unsigned char>(s[i]);
      if (b >= 0x40 && b <= 0x7E) return i + 1;
      if (b < 0x20 || b > 0x3F) return i;  // malformed: drop what came so far
    }
    return 0;
  }
  if (second == 'O') return s.size() >= 3 ? 3 : 0;  // SS3: one more byte
  return 1;
}
}  // namespace

int KeyDecoder::Next(bool final) {
  while (!buf_.empty()) {
    unsigned char b = static_cast<unsigned char>(buf_[0]);
    if (b == 0x1B) {
      std::size_t n = EscapeLength(buf_);
      if (n == 0) {
        if (!final) return kNeedMore;
        bool lone = buf_.size() == 1;
        buf_.clear();
        if (lone) return 27;
        continue;
      }
      buf_.erase(0, n);
      if (n == 1) return 27;
      continue;  // a whole sequence: no key
    }
    if (b == 127 || b == 8) {
      buf_.erase(0, 1);
      return 8;
    }
    if (b < 0x80) {
      buf_.erase(0, 1);
      return b;
    }
    std::size_t n = Utf8SequenceLength(buf_);
    if (n == 0) {
      // Incomplete at the end of what arrived, or malformed.
      std::size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
      if (!final && need > buf_.size()) {
        bool all_cont = true;
        for (std::size_t i = 1; i < buf_.size(); ++i)
          if ((static_cast<unsigned char>(buf_[i]) & 0xC0) != 0x80) all_cont = false;
        if (all_cont) return kNeedMore;
      }
      buf_.erase(0, 1);
      return b;
    }
    std::size_t len;
    char32_t cp = Utf8Decode(buf_, &len);
    buf_.erase(0, len);
    return static_cast<int>(cp);
  }
  return kEmpty;
}
