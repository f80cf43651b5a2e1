// The strings-file words of dates, and the short forms of ParseDate and
// FormatDate that read them.
#include "lib/engine/product_strings.h"
#include "lib/profile/dates.h"

DateWords ReadDateWords() {
  DateWords w;
  char s[kStrMax];
  // The pattern letters are compared with the (internal) DateFormat; a
  // strings file without them leaves the letters D, M and Y.
  if (GetStr(kStrDayLetter, kStrDefault, s, sizeof s, nullptr, nullptr)[0] != '\0') w.day = s[0];
  if (GetStr(kStrMonthLetter, kStrDefault, s, sizeof s, nullptr, nullptr)[0] != '\0') w.month = s[0];
  if (GetStr(kStrYearLetter, kStrDefault, s, sizeof s, nullptr, nullptr)[0] != '\0') w.year = s[0];
  for (int m = 1; m <= 12; ++m) {
    GetStr(kStrMonthName0 + m, kStrNative, w.monthNames[m - 1], sizeof w.monthNames[m - 1],
           nullptr, nullptr);
  }
  return w;
}

int ParseDate(PackedDate* out, const char* text, const char* format) {
  return ParseDate(out, text, format, ReadDateWords());
}

void FormatDate(PackedDate date, const char* format, char* out, size_t outSize) {
  FormatDate(date, format, out, outSize, ReadDateWords());
}
