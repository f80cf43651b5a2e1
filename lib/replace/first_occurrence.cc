/*
 * Edits a NUL-padded text field in place: the new text is built in a separate string, then written
 * back by the one routine that cuts and pads.
 */
#include "lib/replace/first_occurrence.h"

#include <cstring>
#include <string>
#include <string_view>

void PutFieldText(char* field, std::size_t capacity, const char* text) {
  if (capacity == 0) return;
  std::size_t n = std::strlen(text);
  if (n > capacity - 1) n = capacity - 1;
  // memmove allows `text` to lie inside `field`.
  std::memmove(field, text, n);
  std::memset(field + n, 0, capacity - n);
}

bool ReplaceFirstOccurrence(char* field, std::size_t capacity, const char* from,
                            const char* to) {
  if (capacity == 0 || from[0] == '\0') return false;
  std::string_view current(field, strnlen(field, capacity));
  std::size_t at = current.find(from);
  if (at == std::string_view::npos) return false;
  // "aaaa" with "a" to "bbbb" at capacity 6 builds "bbbbaaa", which is then cut to "bbbba".
  std::string result;
  result.reserve(current.size() + std::strlen(to));
  result.append(current.substr(0, at));
  result.append(to);
  result.append(current.substr(at + std::strlen(from)));
  PutFieldText(field, capacity, result.c_str());
  return true;
}
