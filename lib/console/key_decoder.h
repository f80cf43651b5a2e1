// KeyDecoder: turns the bytes a terminal sends into the console's keys.
// Enter (13), Backspace (127 or 8 -> 8), ESC alone (27), printable ASCII
// and UTF-8 characters (their code point) are keys; escape sequences of
// cursor keys, Delete, function keys etc. produce no key at all (they send
// no character in the console's key model).
#pragma once

#include <string>

class KeyDecoder {
 public:
  static constexpr int kEmpty = -1;     // no bytes pending
  static constexpr int kNeedMore = -4;  // an incomplete sequence is pending

  void Feed(const char* bytes, std::size_t n) { buf_.append(bytes, n); }
  // The next key, skipping whole escape sequences; kEmpty or kNeedMore.
  // With `final` the pending bytes are all there will be: a lone ESC is the
  // ESC key, an incomplete escape sequence is dropped, an incomplete UTF-8
  // sequence gives its bytes as keys.
  int Next(bool final = false);
  bool empty() const { return buf_.empty(); }

 private:
  std::string buf_;
};
