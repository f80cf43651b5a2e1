// Fuzz target: ParseDate and FormatDate. The first byte picks one of the
// date formats a dataset can hold, the rest is the date text. A parsed date
// formats without overrunning its buffer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "lib/profile/dates.h"

namespace {
const char* const kFormats[] = {"0MM/DD/YY", "MM/DD/YY",   "0DD/MM/YY", "0YY/MM/DD",
                                "0MM/DD/YYYY", "0DD.MM.YYYY", "0YYYY-MM-DD", "DD MMM YYYY",
                                "0MMM DD, YYYY", "MMDDYY"};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const char* format = kFormats[data[0] % (sizeof kFormats / sizeof kFormats[0])];
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  DateWords words;
  static const char* const kMonths[12] = {"January", "February", "March",     "April",
                                          "May",     "June",     "July",      "August",
                                          "September", "October", "November", "December"};
  for (int m = 0; m < 12; ++m) std::snprintf(words.monthNames[m], sizeof words.monthNames[m], "%s", kMonths[m]);
  PackedDate date = 0;
  if (ParseDate(&date, text.c_str(), format, words) == 0) {
    char out[kDateTextMax + 8];
    FormatDate(date, format, out, sizeof out, words);
  }
  return 0;
}
