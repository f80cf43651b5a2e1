// Packed dates: day numbers, parsing and formatting by a DateFormat. The
// routines here take the strings-file words (DateWords) as an argument;
// date_words.cc reads them and supplies the short forms.
#include "lib/profile/dates.h"

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "lib/charset/utf8.h"
#include "lib/profile/native_chars.h"

namespace {

constexpr int kDone = 0, kFailed = 200;

enum Component { kDay, kMonth, kYear };

struct Slot {
  Component which;
  int position;
};

bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }

// Copies a native text into out (size bytes), cut at a UTF-8 character
// boundary, always terminated.
void CopyNativeCut(char* out, size_t size, const std::string& text) {
  if (size == 0) return;
  size_t n = std::min(text.size(), size - 1);
  if (n < text.size()) {
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  text.copy(out, n);
  out[n] = '\0';
}

}  // namespace

PackedDate TodayDate() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return MakeDate(local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
}

uint16_t DateToDayNumber(PackedDate d) {
  int m = DateMonth(d), y = DateYear(d), day = DateDay(d);
  int yp = y - 1920 - (m <= 2 ? 1 : 0);
  int mp = m > 2 ? m - 3 : m + 9;
  return static_cast<uint16_t>(yp * 1461 / 4 + (mp * 153 + 2) / 5 + day - 1);
}

PackedDate DayNumberToDate(uint16_t n) {
  uint32_t b = static_cast<uint32_t>(n) * 4 + 3;
  uint32_t c = (b % 1461) / 4 * 5 + 2;
  uint32_t q = c / 153;
  int month = static_cast<int>(q > 9 ? q - 9 : q + 3);
  int day = static_cast<int>((c % 153) / 5 + 1);
  int year = static_cast<int>(b / 1461 + 1920 + (q > 9 ? 1 : 0));
  return MakeDate(month, day, year);
}

PackedDate AddDays(PackedDate d, int k) {
  return DayNumberToDate(static_cast<uint16_t>(DateToDayNumber(d) + k));
}

namespace {

// A character that may belong to a month name's letters: an ASCII letter
// or anything beyond ASCII.
bool NameLetter(char32_t c) { return c >= 0x80 || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The month names of `words`, decoded and in upper case: decoded once for
// as long as the words stay the same (a load parses a date in every row).
struct MonthNames {
  bool valid = false;
  char raw[12][sizeof DateWords{}.monthNames[0]];
  std::u32string upper[12];
  // Every name that is not empty holds a NameLetter: a text without one
  // holds no name.
  bool lettered = true;
};

const MonthNames& UpperMonthNames(const DateWords& words) {
  static thread_local MonthNames d;
  if (!d.valid || std::memcmp(d.raw, words.monthNames, sizeof d.raw) != 0) {
    std::memcpy(d.raw, words.monthNames, sizeof d.raw);
    d.lettered = true;
    for (int m = 0; m < 12; ++m) {
      d.upper[m] = DecodeNative(words.monthNames[m]);
      for (char32_t& c : d.upper[m]) c = UpperChar(c);
      if (!d.upper[m].empty() && std::none_of(d.upper[m].begin(), d.upper[m].end(), NameLetter))
        d.lettered = false;
    }
    d.valid = true;
  }
  return d;
}

}  // namespace

namespace {

// The text a date is read from: at most kDateTextMax decoded characters,
// kept in place (a load parses a date in every row).
struct DateChars {
  char32_t c[kDateTextMax];
  size_t n = 0;

  void Erase(size_t at, size_t count) {
    count = std::min(count, n - at);
    std::copy(c + at + count, c + n, c + at);
    n -= count;
  }
  void DropLeadingBlanks() {
    size_t i = 0;
    while (i < n && c[i] == ' ') ++i;
    Erase(0, i);
  }
  // Where s (not empty) first occurs, or npos.
  size_t Find(const std::u32string& s) const {
    if (s.size() > n) return std::u32string::npos;
    for (size_t at = 0; at + s.size() <= n; ++at) {
      if (c[at] != s[0]) continue;  // s is not empty
      size_t i = 1;
      while (i < s.size() && c[at + i] == s[i]) ++i;
      if (i == s.size()) return at;
    }
    return std::u32string::npos;
  }
};

uint64_t DigitsValue(const char32_t* digits, size_t n) {
  uint64_t v = 0;
  for (size_t i = 0; i < n; ++i) {
    v = v * 10 + (digits[i] - '0');
    if (v > 0xFFFFFFFFu) v = 0xFFFFFFFFu + 1ull;  // far too large for any part
  }
  return v;
}

}  // namespace

int ParseDate(PackedDate* out, const char* text, const char* format, const DateWords& words) {
  // 1. At most 12 characters; nothing but blanks and zeros is "no date".
  DateChars t;
  for (std::string_view rest(text != nullptr ? text : ""); !rest.empty() && t.n < kDateTextMax;) {
    size_t len;
    t.c[t.n++] = Utf8Decode(rest, &len);  // a malformed byte stands for itself
    rest.remove_prefix(len);
  }
  if (std::all_of(t.c, t.c + t.n, [](char32_t c) { return c == ' ' || c == '0'; })) {
    *out = 0;
    return kDone;
  }

  // 2. Positions of day, month and year in order of first appearance.
  const char* f = format != nullptr ? format : "";
  if (*f == '0') ++f;
  int pos[3] = {0, 0, 0};
  const char letters[3] = {words.day, words.month, words.year};
  int next = 1;
  for (; *f != '\0'; ++f) {
    for (int k = 0; k < 3; ++k) {
      if (*f == letters[k] && pos[k] == 0) {
        pos[k] = next++;
        break;
      }
    }
  }

  // 3. Leading blanks off, upper case.
  t.DropLeadingBlanks();
  bool anyLetter = false;  // of the upper-case text, where the names are
  for (size_t i = 0; i < t.n; ++i) {
    char32_t c = t.c[i];
    c = c < 0x80 ? (c >= 'a' && c <= 'z' ? c - 32 : c) : UpperChar(c);
    t.c[i] = c;
    anyLetter = anyLetter || NameLetter(c);
  }

  // 4. A month name anywhere in the text stands for the month: its first
  // three characters go, the rest of the word is skipped as non-digits.
  int value[3] = {0, 0, 0};
  bool filled[3] = {false, false, false};
  bool monthByName = false;
  const MonthNames& names = UpperMonthNames(words);
  for (int m = 1; m <= 12 && !monthByName && (anyLetter || !names.lettered); ++m) {
    const std::u32string& name = names.upper[m - 1];
    if (name.empty()) continue;
    size_t at = t.Find(name);
    if (at == std::u32string::npos) continue;
    t.Erase(at, 3);
    value[kMonth] = m;
    filled[kMonth] = true;
    monthByName = true;
  }
  if (monthByName) {
    // The remaining components close up behind the month's place, so that
    // they are numbered 1, 2 again.
    for (int k : {kDay, kYear}) {
      if (pos[k] > pos[kMonth]) --pos[k];
    }
    pos[kMonth] = 0;
  }

  Slot slots[3];
  size_t slotCount = 0;
  for (int k : {kDay, kMonth, kYear}) {
    if (pos[k] > 0 && !filled[k]) slots[slotCount++] = {static_cast<Component>(k), pos[k]};
  }
  // Highest position first (at most three, all different).
  for (size_t i = 1; i < slotCount; ++i)
    for (size_t j = i; j > 0 && slots[j - 1].position < slots[j].position; --j)
      std::swap(slots[j - 1], slots[j]);

  // 5./6. Numbers read from the right fill the slots from the highest
  // position down; a digit run at the start of the text that must hold
  // several components is cut from its right end.
  t.DropLeadingBlanks();
  size_t at = t.n;
  size_t slot = 0;
  while (slot < slotCount) {
    while (at > 0 && !IsDigit(t.c[at - 1])) --at;
    if (at == 0) break;
    size_t end = at;
    while (at > 0 && IsDigit(t.c[at - 1])) --at;
    const char32_t* digits = t.c + at;
    size_t digitCount = end - at;
    if (at == 0 && slotCount - slot > 1) {
      size_t yearDigits = (digitCount > 6 || (monthByName && digitCount > 4)) ? 4 : 2;
      for (; slot < slotCount; ++slot) {
        const Slot& s = slots[slot];
        size_t take = s.position == 1 ? digitCount : s.which == kYear ? yearDigits : 2;
        take = std::min(take, digitCount);
        const char32_t* part = digits + digitCount - take;
        digitCount -= take;
        filled[s.which] = take > 0;
        value[s.which] = static_cast<int>(std::min<uint64_t>(DigitsValue(part, take), 0x7FFFFFFF));
      }
      break;
    }
    const Slot& s = slots[slot++];
    filled[s.which] = true;
    value[s.which] = static_cast<int>(std::min<uint64_t>(DigitsValue(digits, digitCount), 0x7FFFFFFF));
  }

  // 7. A day is any non-zero number that fits its byte; a month 1 to 12; a
  // two-digit year is 20xx below 70, else 19xx.
  int day = value[kDay], month = value[kMonth], year = value[kYear];
  if (!filled[kYear]) return kFailed;
  if (year < 100) year += year < 70 ? 2000 : 1900;
  if (day <= 0 || day > 0xFF || month < 1 || month > 12 || year > 0xFFFF) return kFailed;
  *out = MakeDate(month, day, year);
  return kDone;
}

void FormatDate(PackedDate date, const char* format, char* out, size_t outSize,
                const DateWords& words) {
  if (outSize == 0) return;
  out[0] = '\0';
  if (date == 0 || format == nullptr) return;
  const char* f = format;
  char pad = ' ';
  if (*f == '0') {
    pad = '0';
    ++f;
  }
  std::string text;
  auto two = [&](int v) {
    if (v < 10) text.push_back(pad);
    text += std::to_string(v);
  };
  auto again = [&](size_t i, char letter) { return f[i + 1] != '\0' && f[i + 2] == letter; };
  bool seenDay = false, seenMonth = false, seenYear = false;
  for (size_t i = 0; f[i] != '\0'; ++i) {
    char c = f[i];
    if (c == words.day) {
      if (!seenDay) two(DateDay(date));
      seenDay = true;
    } else if (c == words.month) {
      if (!seenMonth) {
        int m = DateMonth(date);
        if (again(i, words.month)) {
          if (m >= 1 && m <= 12) text += words.monthNames[m - 1];
        } else {
          two(m);
        }
      }
      seenMonth = true;
    } else if (c == words.year) {
      if (!seenYear) {
        if (again(i, words.year)) text += std::to_string(DateYear(date));
        else two(DateYear(date) % 100);
      }
      seenYear = true;
    } else {
      text.push_back(c);
    }
  }
  CopyNativeCut(out, outSize, text);
}
