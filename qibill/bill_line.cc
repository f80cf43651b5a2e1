/*
 * Formats one activity record and its document's profile as a CSV line of six fields.
 * AppendBillLine writes the commas and the line end itself and the helpers append only values, so
 * an empty field still keeps its place. Record texts are converted to the native character set
 * before AppendCsvField decides on quotes. Everything is appended to the caller's string, and
 * nothing is kept between calls.
 */
#include "qibill/bill_line.h"

#include <cstring>

#include "qlwin/layout/activity.h"
#include "qlwin/layout/profile.h"
#include "qlwin/qlwin.h"

namespace bill {

namespace {

// Writes exactly width digits, with leading zeros; higher digits are dropped, and width must not
// exceed the 10 bytes of buf.
void Digits(std::string* out, unsigned value, int width) {
  char buf[10];
  for (int i = width - 1; i >= 0; --i, value /= 10) buf[i] = static_cast<char>('0' + value % 10);
  out->append(buf, width);
}

// Year, month and day of a day count since 1970-01-01 (proleptic Gregorian).
void CivilFromDays(int64_t days, int64_t* y, unsigned* m, unsigned* d) {
  // Shifts the count to start at 1 March of year 0, so that a leap day ends its year; 146097 is
  // the number of days in 400 years. Day 0 gives era 4, doe 135080, yoe 369, doy 306 and mp 10,
  // which is 1 January 1970.
  days += 719468;
  int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  unsigned doe = static_cast<unsigned>(days - era * 146097);
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<int64_t>(yoe) + era * 400 + (*m <= 2);
}

// A text of the record (internal, Windows-1252) as one native CSV field.
// Plain ASCII is the same in both; only other texts go through the engine.
void AppendTextField(std::string* out, const unsigned char* rec, layout::Field f) {
  const char* text = layout::FieldPtr(rec, f);
  size_t n = layout::TextLen(rec, f);
  bool ascii = true;
  for (size_t i = 0; i < n && ascii; ++i) ascii = static_cast<unsigned char>(text[i]) < 0x80;
  if (ascii) {
    AppendCsvField(out, text, n);
    return;
  }
  char native[4 * 80 + 1];
  // Keeps the copy within native, which has four bytes for each of 80 characters because the text
  // can grow when it is converted in place.
  if (n > 80) n = 80;  // no text field billed is longer
  std::memcpy(native, text, n);
  native[n] = '\0';
  EngConvertText(2, native, sizeof native);
  AppendCsvField(out, native, std::strlen(native));
}

void AppendCustom(std::string* out, const unsigned char* profile, int n, CustomKind kind) {
  if (profile == nullptr) return;
  layout::Field f = layout::profile::Custom(n);
  const unsigned char* stored = profile + f.offset;
  switch (kind) {
    case CustomKind::kText:
      AppendTextField(out, profile, f);
      return;
    case CustomKind::kNumber: {
      int32_t v = layout::GetI32(stored, layout::Field{0, 4});
      if (v != 0) out->append(std::to_string(v));
      return;
    }
    case CustomKind::kDate: {
      // 0x07CA010F is written as 1994-01-15: the year is in the high half, then month and day in a
      // byte each.
      uint32_t d = layout::GetU32(stored, layout::Field{0, 4});
      if (d == 0) return;
      Digits(out, d >> 16, 4);
      out->push_back('-');
      Digits(out, (d >> 8) & 0xFF, 2);
      out->push_back('-');
      Digits(out, d & 0xFF, 2);
      return;
    }
    case CustomKind::kNone:
      return;
  }
}

}  // namespace

void AppendIsoTime(std::string* out, uint32_t seconds) {
  int64_t y;
  unsigned m, d;
  // 32 bits of seconds end in 2106, so the year has four digits.
  CivilFromDays(seconds / 86400, &y, &m, &d);
  unsigned s = seconds % 86400;
  Digits(out, static_cast<unsigned>(y), 4);
  out->push_back('-');
  Digits(out, m, 2);
  out->push_back('-');
  Digits(out, d, 2);
  out->push_back('T');
  Digits(out, s / 3600, 2);
  out->push_back(':');
  Digits(out, s / 60 % 60, 2);
  out->push_back(':');
  Digits(out, s % 60, 2);
  out->push_back('Z');
}

void AppendCsvField(std::string* out, const char* text, size_t length) {
  // A plain value is appended as it is; a,b becomes "a,b" and a"b becomes "a""b".
  bool quote = false;
  for (size_t i = 0; i < length && !quote; ++i)
    quote = text[i] == ',' || text[i] == '"' || text[i] == '\n' || text[i] == '\r';
  if (!quote) {
    out->append(text, length);
    return;
  }
  out->push_back('"');
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == '"') out->push_back('"');
    out->push_back(text[i]);
  }
  out->push_back('"');
}

void AppendBillLine(std::string* out, const unsigned char* activity, const unsigned char* profile,
                    const Columns& columns) {
  namespace a = layout::activity;
  AppendIsoTime(out, layout::GetU32(activity, a::kTime));
  out->push_back(',');
  AppendTextField(out, activity, a::kUser);
  out->push_back(',');
  out->append(std::to_string(layout::GetU32(activity, a::kDocNumber)));
  out->push_back(',');
  AppendCustom(out, profile, columns.client, columns.client_kind);
  out->push_back(',');
  AppendCustom(out, profile, columns.matter, columns.matter_kind);
  out->push_back(',');
  AppendTextField(out, activity, a::kText);
  out->push_back('\n');
}

}  // namespace bill
