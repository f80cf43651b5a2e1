// Packed dates in the dataset's DateFormat: packing, day arithmetic from
// 1 March 1920, parsing and formatting. Texts handled here are native.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/profile/profile_record.h"

constexpr int kStrDayLetter = 3991, kStrMonthLetter = 3992,
              kStrYearLetter = 3993;
constexpr int kStrMonthName0 = 3679;  // month m is string 3679 + m
constexpr size_t kDateTextMax = 12;   // ParseDate looks at this many characters

inline PackedDate MakeDate(int month, int day, int year) {
  return (static_cast<uint32_t>(year) << 16) |
         (static_cast<uint32_t>(month & 0xFF) << 8) |
         static_cast<uint32_t>(day & 0xFF);
}
inline int DateYear(PackedDate d) { return static_cast<int>(d >> 16); }
inline int DateMonth(PackedDate d) { return static_cast<int>((d >> 8) & 0xFF); }
inline int DateDay(PackedDate d) { return static_cast<int>(d & 0xFF); }

// Today from the local clock.
PackedDate TodayDate();

// Days since 1 March 1920 (day 0), as an unsigned 16-bit count, and back.
uint16_t DateToDayNumber(PackedDate d);
PackedDate DayNumberToDate(uint16_t n);
// d plus k days, through the day numbers.
PackedDate AddDays(PackedDate d, int k);

// The words of the strings file that dates use: the pattern letters
// (strings 3991-3993, defaults D M Y) and the month names 3680-3691 (native,
// as stored; empty when the strings file lacks one).
struct DateWords {
  char day = 'D', month = 'M', year = 'Y';
  char monthNames[12][64] = {};
};
// Reads them from the strings file now (GetStr).
DateWords ReadDateWords();

// Parses native `text` by `format` (e.g. "0MM/DD/YY") into *out: at most 12
// characters are looked at; an empty text, or one of only blanks and "0"s,
// stores 0 and succeeds. Numbers and digit runs are read right to left into
// the pattern's components; a month name may stand for the month; two-digit
// years below 70 are 20xx, others 19xx. 0 on success; 200 with *out left
// unchanged when a component is 0 or the month is outside 1-12.
int ParseDate(PackedDate* out, const char* text, const char* format);
int ParseDate(PackedDate* out, const char* text, const char* format,
              const DateWords& words);

// Renders `date` by `format` into `out` (outSize bytes): day and two-digit
// month/year padded to two characters with "0" when the format begins with
// "0", else a blank; MMM gives the month name, YYYY the full year. Date 0
// gives an empty text.
void FormatDate(PackedDate date, const char* format, char* out,
                size_t outSize);
void FormatDate(PackedDate date, const char* format, char* out,
                size_t outSize, const DateWords& words);
