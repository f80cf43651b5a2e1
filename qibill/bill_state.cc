/*
 * Writes the billing state as one text and reads it back. The reader takes the fields from left to
 * right into a local State, so a refused text leaves the caller's State as it was.
 */
#include "qibill/bill_state.h"

#include <cerrno>
#include <cstdlib>

namespace bill {

namespace {

// Reads a non-negative decimal number and the blank after it.
bool Number(const std::string& text, size_t* at, int64_t* out) {
  size_t i = *at;
  // strtoll would also accept leading blanks and a sign, so the first character must be a digit.
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
  // strtoll sets errno on overflow but does not clear it on success.
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text.c_str() + i, &end, 10);
  if (errno != 0) return false;
  i = static_cast<size_t>(end - text.c_str());
  if (i >= text.size() || text[i] != ' ') return false;
  *out = v;
  *at = i + 1;
  return true;
}

}  // namespace

std::string EncodeState(const State& s) {
  std::string text = s.writing ? "writing " : "done ";
  text += std::to_string(s.position) + " " + std::to_string(s.size) + " ";
  if (s.writing) text += std::to_string(s.limit) + " ";
  return text + s.file;
}

bool DecodeState(const std::string& text, State* s) {
  State r;
  size_t at;
  if (text.compare(0, 5, "done ") == 0) {
    at = 5;
  } else if (text.compare(0, 8, "writing ") == 0) {
    r.writing = true;
    at = 8;
  } else {
    return false;
  }
  if (!Number(text, &at, &r.position) || !Number(text, &at, &r.size)) return false;
  if (r.writing && !Number(text, &at, &r.limit)) return false;
  r.file = text.substr(at);
  if (r.file.empty() || r.file[0] != '/') return false;
  *s = r;
  return true;
}

}  // namespace bill
