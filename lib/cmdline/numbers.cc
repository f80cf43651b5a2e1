/*
 * Turns decimal text into a bounded 32-bit number, testing the limit after each digit so the
 * 64-bit sum cannot wrap.
 */
#include "lib/cmdline/numbers.h"

bool ParseNumber(const char* text, uint32_t max, uint32_t* out) {
  if (text == nullptr || *text == '\0') return false;
  uint64_t value = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + static_cast<uint64_t>(*p - '0');
    if (value > max) return false;
  }
  *out = static_cast<uint32_t>(value);
  return true;
}
