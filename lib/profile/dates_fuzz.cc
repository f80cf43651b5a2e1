// Fuzz target: ParseDate and FormatDate with every date format a dataset can
// hold, and the strings-file words they use.
//
// Input: byte 0 picks the format: one of 240 made from every order of day,
// month and year, five separators, padding, two- or four-digit years and
// month numbers or names; or (byte 0 >= 240) the format is the text up to
// the first newline (at most 32 characters, as the control record holds).
// Byte 1 picks the words: English names, English three-letter names, French
// names with the letters J M A, German names with T M J. Bytes 2-4 give a
// calendar date; the rest is a date text.
//
// Checked: a parse stores a day 1-255, a month 1-12 and a year that fits;
// a text longer than 12 characters parses as its first 12 do; the formatted
// text fits its buffer. For a format a dataset can hold (its letters are
// there and every day of six sample years reads back, as QLAdmin set
// demands) every
// calendar date it can show (two-digit years 1970-2069) and whose text fits
// 12 characters reads back as itself, and so does every date a text parses to.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "lib/profile/dates.h"

namespace {

void Check(bool ok, const char* what, const std::string& format, const std::string& text) {
  if (!ok) {
    std::fprintf(stderr, "dates fuzz: %s (format '%s', text '%s')\n", what, format.c_str(),
                 text.c_str());
    std::abort();
  }
}

std::vector<std::string> MadeFormats() {
  std::vector<std::string> out;
  const char* orders[] = {"DMY", "DYM", "MDY", "MYD", "YDM", "YMD"};
  const char* seps[] = {"/", "-", ".", " ", ""};
  for (const char* order : orders)
    for (const char* sep : seps)
      for (int pad = 0; pad < 2; ++pad)
        for (int wide = 0; wide < 2; ++wide)
          for (int names = 0; names < 2; ++names) {
            std::string f = pad ? "0" : "";
            for (int i = 0; i < 3; ++i) {
              if (i) f += sep;
              char c = order[i];
              f += c == 'D' ? "DD" : c == 'M' ? (names ? "MMM" : "MM") : (wide ? "YYYY" : "YY");
            }
            out.push_back(f);
          }
  return out;
}

DateWords Words(int set) {
  static const char* const kNames[4][12] = {
      {"January", "February", "March", "April", "May", "June", "July", "August", "September",
       "October", "November", "December"},
      {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
      {"janvier", "f\xc3\xa9vrier", "mars", "avril", "mai", "juin", "juillet", "ao\xc3\xbbt",
       "septembre", "octobre", "novembre", "d\xc3\xa9" "cembre"},
      {"Januar", "Februar", "M\xc3\xa4rz", "April", "Mai", "Juni", "Juli", "August", "September",
       "Oktober", "November", "Dezember"},
  };
  static const char kLetters[4][3] = {{'D', 'M', 'Y'}, {'D', 'M', 'Y'}, {'J', 'M', 'A'}, {'T', 'M', 'J'}};
  DateWords w;
  w.day = kLetters[set][0];
  w.month = kLetters[set][1];
  w.year = kLetters[set][2];
  for (int m = 0; m < 12; ++m) std::snprintf(w.monthNames[m], sizeof w.monthNames[m], "%s", kNames[set][m]);
  return w;
}

// The made formats are written with D M Y; other word sets use their letters.
std::string WithLetters(const std::string& f, const DateWords& w) {
  std::string out = f;
  for (char& c : out) c = c == 'D' ? w.day : c == 'M' ? w.month : c == 'Y' ? w.year : c;
  return out;
}

// The first n characters of native text: a well-formed UTF-8 sequence or a
// lone byte each.
std::string FirstChars(const std::string& s, size_t n) {
  size_t i = 0;
  for (size_t k = 0; k < n && i < s.size(); ++k) {
    auto c = static_cast<unsigned char>(s[i]);
    size_t extra = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : 0;
    if (c >= 0xF8) extra = 0;
    size_t j = 1;
    while (j <= extra && i + j < s.size() && (static_cast<unsigned char>(s[i + j]) & 0xC0) == 0x80) ++j;
    i += j <= extra ? 1 : extra + 1;
  }
  return s.substr(0, i);
}

size_t CharCount(const std::string& s) {
  size_t n = 0;
  while (FirstChars(s, n).size() < s.size()) ++n;
  return n;
}

bool IsCalendarDate(PackedDate d);

// As QLAdmin set decides: the letters are there, and every day of the years
// 1999, 2000, 2001, 2010, 1970 and 2069 reads back as itself. Kept per
// format and word set, since that is 2 500 dates.
bool Holdable(const std::string& format, const DateWords& w, int set) {
  static std::map<std::string, bool> known;
  std::string key = std::to_string(set) + format;
  auto it = known.find(key);
  if (it != known.end()) return it->second;
  bool ok = true;
  std::string pattern = !format.empty() && format[0] == '0' ? format.substr(1) : format;
  for (char letter : {w.day, w.month, w.year})
    ok = ok && pattern.find(letter) != std::string::npos;
  for (int year : {1999, 2000, 2001, 2010, 1970, 2069}) {
    for (int month = 1; ok && month <= 12; ++month) {
      for (int day = 1; ok && day <= 31; ++day) {
        PackedDate d = MakeDate(month, day, year);
        if (!IsCalendarDate(d)) continue;
        char text[64];
        FormatDate(d, format.c_str(), text, sizeof text, w);
        PackedDate back = 0;
        ok = ParseDate(&back, text, format.c_str(), w) == 0 && back == d;
      }
    }
  }
  if (known.size() > 100000) known.clear();
  known[key] = ok;
  return ok;
}

bool IsCalendarDate(PackedDate d) {
  static const int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int y = DateYear(d), m = DateMonth(d), day = DateDay(d);
  if (m < 1 || m > 12 || day < 1 || day > kDays[m - 1]) return false;
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return !(m == 2 && day == 29 && !leap);
}

// Can `format` show date d so that it reads back?
bool Showable(PackedDate d, const std::string& format, const DateWords& w) {
  if (!IsCalendarDate(d)) return false;
  std::string pattern = !format.empty() && format[0] == '0' ? format.substr(1) : format;
  size_t y = pattern.find(w.year);
  bool fullYear = y != std::string::npos && y + 2 < pattern.size() && pattern[y + 2] == w.year;
  int year = DateYear(d);
  return fullYear ? year >= 1000 && year <= 9999 : year >= 1970 && year <= 2069;
}

void RoundTrip(PackedDate d, const std::string& format, const DateWords& w, const std::string& why) {
  if (!Showable(d, format, w)) return;
  char text[96];
  FormatDate(d, format.c_str(), text, sizeof text, w);
  if (CharCount(text) > kDateTextMax) return;  // the format writes more than it reads
  PackedDate back = 0;
  Check(ParseDate(&back, text, format.c_str(), w) == 0 && back == d, why.c_str(), format, text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<std::string> kFormats = MadeFormats();
  if (size < 5) return 0;
  DateWords words = Words(data[1] % 4);
  std::string rest(reinterpret_cast<const char*>(data) + 5, size - 5);
  std::string format;
  if (data[0] < kFormats.size()) {
    format = WithLetters(kFormats[data[0]], words);
  } else {
    size_t nl = rest.find('\n');
    format = rest.substr(0, nl);
    rest = nl == std::string::npos ? "" : rest.substr(nl + 1);
    format.resize(std::strlen(format.c_str()));
    if (format.size() > 32) format.resize(32);
  }
  std::string text = rest.substr(0, std::strlen(rest.c_str()));  // a C string
  bool holdable = Holdable(format, words, data[1] % 4);

  // A date from bytes 2-4: day 1-31, month 1-12, year 1900-2155.
  PackedDate given = MakeDate(data[3] % 12 + 1, data[2] % 31 + 1, 1900 + data[4]);
  if (holdable) RoundTrip(given, format, words, "a date does not read back as itself");

  PackedDate parsed = 0xDEADBEEF;
  int rc = ParseDate(&parsed, text.c_str(), format.c_str(), words);
  Check(rc == 0 || rc == 200, "a result other than 0 and 200", format, text);
  if (rc != 0) {
    Check(parsed == 0xDEADBEEF, "a failed parse changed its output", format, text);
  } else if (parsed != 0) {
    Check(DateDay(parsed) >= 1 && DateMonth(parsed) >= 1 && DateMonth(parsed) <= 12,
          "a parsed date with no day or month", format, text);
  }
  // Only the first 12 characters count.
  PackedDate cut = 0xDEADBEEF;
  int rcCut = ParseDate(&cut, FirstChars(text, kDateTextMax).c_str(), format.c_str(), words);
  Check(rcCut == rc && (rc != 0 || cut == parsed), "characters after the 12th changed the date",
        format, text);
  if (rc == 0 && parsed != 0) {
    char out[kDateTextMax + 8];
    std::memset(out, 'x', sizeof out);
    FormatDate(parsed, format.c_str(), out, sizeof out, words);
    Check(std::memchr(out, '\0', sizeof out) != nullptr, "the formatted date is not ended", format, text);
    if (holdable) RoundTrip(parsed, format, words, "a parsed date does not read back as itself");
  }
  return 0;
}
