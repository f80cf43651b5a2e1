// Custom fields: definitions from the control record, stored forms and
// their conversions from and to text.
#include "lib/profile/custom_fields.h"

#include <cstdlib>
#include <cstring>

#include "lib/engine/dataset.h"
#include "qlwin/layout/control.h"
#include "qlwin/qlwin.h"
#include "lib/profile/dates.h"
#include "lib/profile/field_table.h"
#include "lib/profile/native_chars.h"
#include "lib/report/report.h"

namespace lc = layout::control;

namespace {

// Resolves the optional argument in one place: a null `control` costs a ReadControl call, and any
// other pointer is passed through unchanged. A routine that needs several fields can therefore
// resolve once and hand the result on.
ControlBytes Control(ControlBytes control) { return control != nullptr ? control : ReadControl(); }

bool ValidCustom(int n) { return n >= 1 && n <= kCustomFieldCount; }

}  // namespace

// The result points to a single static buffer that each call refills, so a caller that needs the
// format after another call must copy it.
const char* DatasetDateFormat(ControlBytes control) {
  // The field is NUL-terminated within its width in a sound control record;
  // the copy guards against one that is not.
  static char format[lc::kDateFormat.width];
  layout::GetText(Control(control), lc::kDateFormat, format, sizeof format);
  return format;
}

char* CustomFieldAddress(int n, ProfileRecord* record) {
  if (!ValidCustom(n) || record == nullptr) return nullptr;
  return layout::FieldPtr(record->bytes, layout::profile::Custom(n));
}

const char* CustomFieldAddress(int n, const ProfileRecord* record) {
  // The cast selects the non-const overload, which does the range and null checks. Without it this
  // call would resolve to this same function and recurse.
  return CustomFieldAddress(n, const_cast<ProfileRecord*>(record));
}

bool CustomFieldRequired(int n, ControlBytes control) {
  // Field n sits at bit n - 1, so field 6 is tested with a shift of 5. ValidCustom comes first and
  // keeps the shift within 0..15.
  return ValidCustom(n) && (layout::GetU32(Control(control), lc::kRequiredMask) >> (n - 1) & 1u);
}

bool CustomFieldValidated(int n, ControlBytes control) {
  return ValidCustom(n) && (layout::GetU32(Control(control), lc::kValidatedMask) >> (n - 1) & 1u);
}

int CustomFieldQualifier(int n, ControlBytes control) {
  // An n outside 1..16 gives the same 0 as a field without a qualifier, so callers cannot tell the
  // two apart.
  return ValidCustom(n) ? layout::GetU8(Control(control), lc::Qualifier(n)) : 0;
}

int CustomFieldAlias(int n, ControlBytes control) {
  return ValidCustom(n) ? layout::GetU8(Control(control), lc::Alias(n)) : 0;
}

int CustomFieldKind(int n, ControlBytes control, Stream* err) {
  // The second element terminates the letter, because StrIs compares strings. An invalid n leaves
  // the letter empty, skips the comparisons and is reported with a blank in the message.
  char letter[2] = {'\0', '\0'};
  if (ValidCustom(n)) letter[0] = static_cast<char>(layout::GetU8(Control(control), lc::CustomType(n)));
  if (letter[0] != '\0') {
    if (StrIs(kStrCustomTextLetter, 0, letter, 0, nullptr, nullptr)) return kCustomText;
    if (StrIs(kStrCustomDateLetter, 0, letter, 0, nullptr, nullptr)) return kCustomDate;
    if (StrIs(kStrCustomNumberLetter, 0, letter, 0, nullptr, nullptr)) return kCustomNumber;
  }
  if (err != nullptr) {
    LogMsg(err, "The type of the custom field %d (%c) is not known.", n,
               letter[0] != '\0' ? letter[0] : ' ');
  }
  return kValueUnknown;
}

void CustomFieldLabel(int n, char* out, size_t outSize) {
  // There is no range check on n here. PackCustomValue gets this far only after CustomFieldKind
  // has accepted the number.
  GetStr(kStrCustomLabel0 + n, kStrNative, out, outSize, nullptr, nullptr);
}

int PackCustomValue(char* target, int n, const char* text, ControlBytes control, Stream* err) {
  // Clearing comes before the kind is known, so an unknown kind or a bad date leaves all 11 bytes
  // zero, and the branches below need not pad or terminate.
  std::memset(target, 0, kCustomValueSize);
  // Resolved once, so that the kind and the date format come from the same record.
  control = Control(control);
  switch (CustomFieldKind(n, control, err)) {
    case kCustomText: {
      // Up to 10 characters of the native text (whole characters).
      std::u32string chars = DecodeNative(text);
      if (chars.size() > kCustomTextMax) chars.resize(kCustomTextMax);
      std::string cut;
      AppendNative(cut, chars);
      // Room for ten characters of up to four UTF-8 bytes each, plus the terminator. The internal
      // form is cut to ten bytes only after conversion.
      char buf[4 * kCustomTextMax + 1];
      std::strncpy(buf, cut.c_str(), sizeof buf - 1);
      buf[sizeof buf - 1] = '\0';
      ConvertText(kToInternal, buf, sizeof buf);
      buf[kCustomTextMax] = '\0';
      EngNormalizeKey(buf);
      std::memcpy(target, buf, std::strlen(buf));
      return kDone;
    }
    case kCustomNumber: {
      // Leading blanks and a sign; the value ends at the first non-digit.
      const char* p = text;
      while (*p == ' ' || *p == '\t') ++p;
      bool negative = false;
      if (*p == '+' || *p == '-') negative = *p++ == '-';
      int64_t v = 0;
      for (; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + (*p - '0');
        // Stopping at 2^31 rather than 2^31 - 1 keeps the lowest negative value reachable:
        // "-2147483648" is stored exactly, while "2147483648" is lowered to 2147483647 below.
        if (v > 0x80000000LL) v = 0x80000000LL;  // saturate, as a 32-bit reader would not wrap
      }
      if (negative) v = -v;
      if (v > 0x7FFFFFFF) v = 0x7FFFFFFF;
      layout::PutI32(target, layout::Field{0, 4}, static_cast<int32_t>(v));
      return kDone;
    }
    case kCustomDate: {
      PackedDate d = 0;
      // A blank text, or one of only blanks and zeros, succeeds with date 0, so four zero bytes
      // are stored.
      int rc = ParseDate(&d, text, DatasetDateFormat(control));
      if (rc != kDone) {
        char label[kStrMax];
        CustomFieldLabel(n, label, sizeof label);
        PrintMsg("Invalid date given for %s code.  %s\n", label, text);
        return rc;
      }
      layout::PutU32(target, layout::Field{0, 4}, d);
      return kDone;
    }
    default:
      return kFailed;
  }
}

int FormatCustomValue(char* out, size_t outSize, int n, const char* stored, ControlBytes control,
                      Stream* err) {
  // Must precede the write to out[0], which needs at least one byte.
  if (outSize == 0) return kFailed;
  out[0] = '\0';
  control = Control(control);
  switch (CustomFieldKind(n, control, err)) {
    case kCustomText:
      NativeFromInternal(out, outSize, stored, kCustomTextMax);
      return kDone;
    case kCustomNumber:
      std::snprintf(out, outSize, "%ld",
                    static_cast<long>(layout::GetI32(stored, layout::Field{0, 4})));
      return kDone;
    case kCustomDate:
      FormatDate(layout::GetU32(stored, layout::Field{0, 4}), DatasetDateFormat(control), out,
                 outSize);
      return kDone;
    default:
      return kFailed;
  }
}

void NormalizeFieldValue(int n, char* value, size_t size, int32_t* number) {
  if (std::strcmp(value, "*") == 0 || size == 0) return;
  // Numbers outside the field table return with `value` and `*number` untouched.
  if (n < 0 || n >= kFieldCount) return;
  int kind = FieldValueKind(n);
  if (kind == kValueCode) {
    UpperInternal(value);
  } else if (kind == kValueNumber) {
    // Text without leading digits yields 0 and is rewritten as "0"; "12abc" becomes "12". The two
    // clamps matter where long is wider than 32 bits.
    long v = std::strtol(value, nullptr, 10);
    if (v > 0x7FFFFFFFL) v = 0x7FFFFFFFL;
    if (v < -0x7FFFFFFFL - 1) v = -0x7FFFFFFFL - 1;
    if (number != nullptr) *number = static_cast<int32_t>(v);
    std::snprintf(value, size, "%ld", v);
  } else if (kind == kValueDate) {
    // ParseDate works on native text while `value` is internal, so the date is converted here and
    // converted back after formatting.
    char native[4 * 80 + 1];
    std::strncpy(native, value, sizeof native - 1);
    native[sizeof native - 1] = '\0';
    ConvertText(kToNative, native, sizeof native);
    PackedDate d = 0;
    // An unparsable date becomes 0, which FormatDate renders as an empty text, so the typed value
    // is erased rather than kept.
    if (ParseDate(&d, native, DatasetDateFormat()) != kDone) d = 0;
    if (number != nullptr) *number = static_cast<int32_t>(d);
    char shown[4 * 80 + 1];
    FormatDate(d, DatasetDateFormat(), shown, sizeof shown);
    ConvertText(kToInternal, shown, sizeof shown);
    std::snprintf(value, size, "%s", shown);
  }
}
