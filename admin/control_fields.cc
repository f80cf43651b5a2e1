/*
 * Sets and lists the named fields of a control record held as raw bytes. SetControlField picks the
 * field by its lower-cased name, checks the value and only then writes, so a refused value leaves
 * the record unchanged. ShowControlFields turns the same bytes back into words. The security,
 * versions and type values are stored as text or letters taken from numbered product strings, so
 * both functions must look up the same string numbers.
 */
#include "admin/control_fields.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "admin/admin_dataset.h"
#include "qlwin/layout/control.h"
#include "lib/engine/product_strings.h"
#include "qlwin/qlwin.h"
#include "qlwin/string_numbers.h"
#include "lib/profile/custom_fields.h"
#include "lib/profile/dates.h"

namespace {

namespace lc = layout::control;

constexpr int kStrSecurityList = 3652;

std::string Str(int number) {
  char text[64];
  GetStr(number, 0, text, sizeof text, nullptr, nullptr);
  return text;
}

std::string Lower(std::string s) {
  // The unsigned char parameter matters: tolower is undefined for negative values other than EOF,
  // which a plain char can give for bytes above 127.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

const char* Text(const unsigned char* control, layout::Field f) {
  return reinterpret_cast<const char*>(control) + f.offset;
}

// On a refusal *out is left unset, so callers return before reading it.
bool YesNo(const std::string& value, bool* out, std::string* why) {
  std::string v = Lower(value);
  if (v == "yes" || v == "y") *out = true;
  else if (v == "no" || v == "n") *out = false;
  else {
    *why = "is not yes or no";
    return false;
  }
  return true;
}

// A date format must hold day, month and year letters and read back what it
// writes.
bool CheckDateFormat(const std::string& format, std::string* why) {
  // A format as long as the field is refused too, which leaves one byte of the width over.
  if (format.empty() || format.size() >= lc::kDateFormat.width) {
    *why = "must have 1 to " + std::to_string(lc::kDateFormat.width - 1) + " characters";
    return false;
  }
  DateWords words = ReadDateWords();
  // A leading 0 is skipped only for this letter search; the round trip below uses the whole
  // format.
  std::string pattern = format[0] == '0' ? format.substr(1) : format;
  for (char letter : {words.day, words.month, words.year}) {
    if (pattern.find(letter) == std::string::npos) {
      *why = std::string("has no ") + letter + " (day, month and year letters are " + words.day +
             words.month + words.year + ")";
      return false;
    }
  }
  // Every day of years a two-digit year shows as well as a full one: a
  // format without separators or padding can run two numbers together
  // (MMYYYYDD writes 4 May 2001 as " 52001 4"), and dates would then be
  // read as other dates.
  static const int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int year : {1999, 2000, 2001, 2010, 1970, 2069}) {
    for (int month = 1; month <= 12; ++month) {
      // The plain year % 4 test is enough for the years listed: 2000 is a leap year, and the other
      // five get 28 days in February.
      int days = month == 2 && year % 4 != 0 ? 28 : kDays[month - 1];
      for (int day = days; day >= 1; --day) {
        const PackedDate sample = MakeDate(month, day, year);
        char text[64];
        FormatDate(sample, format.c_str(), text, sizeof text, words);
        PackedDate back = 0;
        // Parsing without an error is not enough, since run-together digits can parse as a
        // different date; the packed values must match as well.
        if (ParseDate(&back, text, format.c_str(), words) != 0 || back != sample) {
          *why = "does not read back the dates it writes (" + std::to_string(day) + " " +
                 words.monthNames[month - 1] + " " + std::to_string(year) + " gives '" + text +
                 "')";
          return false;
        }
      }
    }
  }
  return true;
}

// "custom07.type" -> 7 and "type"; 0 when the name is no custom-field name.
int CustomName(const std::string& name, std::string* attribute) {
  std::string n = Lower(name);
  if (n.compare(0, 6, "custom") != 0) return 0;
  size_t dot = n.find('.');
  // The dot may stand at position 7 or 8, so one or two digits pass: custom7.type and
  // custom07.type both give 7. A dot at 6 means no digits, on which stoi would throw.
  if (dot == std::string::npos || dot == 6 || dot > 8) return 0;
  std::string digits = n.substr(6, dot - 6);
  if (digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  int number = std::stoi(digits);
  // Callers shift by n - 1 and pick per-field bytes by n, so a number outside the range must not
  // get through.
  if (number < 1 || number > kCustomFieldCount) return 0;
  *attribute = n.substr(dot + 1);
  return number;
}

// Field n has bit n - 1, so n = 3 changes only the bit of value 4 and keeps the others. n must be
// at least 1.
void SetMaskBit(unsigned char* control, layout::Field mask, int n, bool on) {
  uint32_t m = layout::GetU32(control, mask);
  m = on ? (m | (1u << (n - 1))) : (m & ~(1u << (n - 1)));
  layout::PutU32(control, mask, m);
}

std::string TwoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

}  // namespace

int SetControlField(unsigned char* control, const std::string& rawName, const std::string& value,
                    std::string* why) {
  std::string name = Lower(rawName);
  if (name == "dateformat") {
    if (!CheckDateFormat(value, why)) return -1;
    layout::PutText(control, lc::kDateFormat, value.c_str());
    return 1;
  }
  if (name == "code") {
    if (value.empty() || value.size() >= lc::kDatasetCode.width ||
        value.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-") !=
            std::string::npos) {
      *why = "is not a dataset code (1 to 8 letters, digits, _ or -)";
      return -1;
    }
    // EngNormalizeKey works on the buffer in place, so it gets a copy; strcpy relies on the length
    // check above.
    char code[16];
    std::strcpy(code, value.c_str());
    EngNormalizeKey(code);
    layout::PutText(control, lc::kDatasetCode, code);
    return 1;
  }
  if (name == "security") {
    std::string v = Lower(value);
    int number = v == "list" ? kStrSecurityList : v == "group" ? kStrSecurityGroup
                 : v == "none" ? kStrSecurityNone : 0;
    if (number == 0) {
      *why = "is not list, group or none";
      return -1;
    }
    // The record holds the product string's text, not the word typed; ShowControlFields compares
    // against the same strings.
    layout::PutText(control, lc::kSecurityMode, Str(number).c_str());
    return 1;
  }
  if (name == "versions") {
    bool yes;
    if (!YesNo(value, &yes, why)) return -1;
    // Only the first character is stored, and ShowControlFields cuts the strings the same way
    // before comparing.
    layout::PutText(control, lc::kVersionsFlag, Str(yes ? kStrYes : kStrNo).substr(0, 1).c_str());
    return 1;
  }
  std::string attribute;
  int n = CustomName(name, &attribute);
  if (n == 0) return 0;
  if (attribute == "type") {
    std::string v = Lower(value);
    int number = v == "text" ? kStrCustomTextLetter : v == "number" ? kStrCustomNumberLetter
                 : v == "date" ? kStrCustomDateLetter : 0;
    // The word none also leaves number at 0, so the word itself has to be checked to tell it from
    // a bad value. It is stored as a zero byte.
    if (number == 0 && v != "none") {
      *why = "is not text, number, date or none";
      return -1;
    }
    layout::PutU8(control, lc::CustomType(n),
                  number ? static_cast<uint8_t>(Str(number)[0]) : 0);
    return 1;
  }
  if (attribute == "required" || attribute == "validated") {
    bool yes;
    if (!YesNo(value, &yes, why)) return -1;
    SetMaskBit(control, attribute == "required" ? lc::kRequiredMask : lc::kValidatedMask, n, yes);
    return 1;
  }
  if (attribute == "qualifier" || attribute == "alias") {
    uint64_t other;
    if (!ParseUnsigned(value, kCustomFieldCount, &other, why)) {
      *why = "is not a custom field number 0-16";
      return -1;
    }
    // 0 gets past this test because n is at least 1.
    if (static_cast<int>(other) == n) {
      *why = "names the field itself";
      return -1;
    }
    layout::PutU8(control, attribute == "qualifier" ? lc::Qualifier(n) : lc::Alias(n),
                  static_cast<uint8_t>(other));
    return 1;
  }
  // Reached for a valid custom number with an unlisted attribute, such as custom07.colour; *why is
  // not set.
  return 0;
}

std::vector<std::string> ShowControlFields(const unsigned char* control) {
  std::vector<std::string> lines;
  lines.push_back("code=" + ToNative(Text(control, lc::kDatasetCode), lc::kDatasetCode.width));
  lines.push_back("dateformat=" + ToNative(Text(control, lc::kDateFormat), lc::kDateFormat.width));
  std::string mode = ToNative(Text(control, lc::kSecurityMode), lc::kSecurityMode.width);
  std::string security = mode == Str(kStrSecurityList)    ? "list"
                         : mode == Str(kStrSecurityGroup) ? "group"
                         : mode == Str(kStrSecurityNone)  ? "none"
                                                          : "'" + mode + "' (unknown)";
  lines.push_back("security=" + security);
  std::string flag = ToNative(Text(control, lc::kVersionsFlag), lc::kVersionsFlag.width);
  lines.push_back(std::string("versions=") +
                  (flag == Str(kStrYes).substr(0, 1) ? "yes"
                   : flag == Str(kStrNo).substr(0, 1) ? "no" : "'" + flag + "' (unknown)"));
  for (int n = 1; n <= kCustomFieldCount; ++n) {
    std::string prefix = "custom" + TwoDigits(n) + ".";
    uint8_t letter = layout::GetU8(control, lc::CustomType(n));
    // A byte that matches no letter is shown in quotes as unknown, so a record with unexpected
    // contents can still be listed.
    std::string type = letter == 0 ? "none"
                       : letter == static_cast<uint8_t>(Str(kStrCustomTextLetter)[0])   ? "text"
                       : letter == static_cast<uint8_t>(Str(kStrCustomNumberLetter)[0]) ? "number"
                       : letter == static_cast<uint8_t>(Str(kStrCustomDateLetter)[0])   ? "date"
                       : std::string("'") + static_cast<char>(letter) + "' (unknown)";
    // The same bit as in SetMaskBit: field 1 has value 1, field 16 has 32768.
    uint32_t bit = 1u << (n - 1);
    lines.push_back(prefix + "type=" + type);
    lines.push_back(prefix + "required=" +
                    ((layout::GetU32(control, lc::kRequiredMask) & bit) ? "yes" : "no"));
    lines.push_back(prefix + "validated=" +
                    ((layout::GetU32(control, lc::kValidatedMask) & bit) ? "yes" : "no"));
    lines.push_back(prefix + "qualifier=" + std::to_string(layout::GetU8(control, lc::Qualifier(n))));
    lines.push_back(prefix + "alias=" + std::to_string(layout::GetU8(control, lc::Alias(n))));
  }
  return lines;
}

const std::vector<std::string>& EngineSettingNames() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // between calls.
  static const std::vector<std::string> names = {"storage_root", "location_rule", "file_rule",
                                                  "commit",       "synchronous",   "group_writes",
                                                  "group_ms"};
  return names;
}
