// CheckCustomValue: a custom field's value against its lookup table
// (engine table 5, key 3 = field number, value, qualifier).
#include <cstring>

#include "lib/engine/dataset.h"
#include "qlwin/layout/custom_lookup.h"
#include "qlwin/qlwin.h"
#include "lib/profile/field_table.h"
#include "lib/profile/validate.h"
#include "lib/report/report.h"

namespace lcl = layout::custom_lookup;

namespace {

constexpr int kLookupKey = 3;

bool ValueIsEmpty(int kind, const char* stored) {
  if (kind == kCustomText) return stored[0] == '\0';
  return layout::GetU32(stored, layout::Field{0, 4}) == 0;
}

// Looks the value up; true when the table has it.
bool LookupHasValue(int m, int kind, int qualifier, const char* stored,
                    const ProfileRecord* profile, Stream* err) {
  unsigned char record[lcl::kSize] = {};
  char* value = layout::FieldPtr(record, lcl::kValue);
  if (kind == kCustomText) {
    std::strncpy(value, stored, kCustomTextMax);
    value[kCustomTextMax] = '\0';
    EngNormalizeKey(value);
  } else {
    std::memcpy(value, stored, 4);
  }
  layout::PutU8(record, lcl::kFieldNumber, static_cast<uint8_t>(m));
  if (qualifier != 0 && profile != nullptr) {
    std::memcpy(layout::FieldPtr(record, lcl::kQualifier), CustomFieldAddress(qualifier, profile),
                kCustomValueSize);
  }
  unsigned char sought[lcl::kSize];
  std::memcpy(sought, record, sizeof sought);
  if (EngGetEqual(kTabCustomLookup, kLookupKey, record) == 0) return true;
  if (qualifier == 0 || profile != nullptr) return false;

  // A qualified field checked on its own: any entry of this field with this
  // value counts, whatever its qualifier. The entry after the sought key
  // (qualifier all zero) is the first one with this field and value.
  int rc = EngGetGreater(kTabCustomLookup, record);
  if (rc != 0) {
    if (!(rc == -1 && EngGetLastError() == kEngNoNext)) ReportEngError(rc, err);
    return false;
  }
  return layout::GetU8(record, lcl::kFieldNumber) == m &&
         std::memcmp(layout::FieldPtr(record, lcl::kValue), layout::FieldPtr(sought, lcl::kValue),
                     kCustomValueSize) == 0;
}

}  // namespace

int CheckCustomValue(int n, const char* stored, const ProfileRecord* profile,
                     ControlBytes control, Stream* err) {
  if (n < 1 || n > kCustomFieldCount) return kCheckInvalid;
  if (control == nullptr) control = ReadControl();
  // An alias field lends everything: qualifier, bits, kind, number, label.
  int m = n;
  int alias = CustomFieldAlias(n, control);
  if (alias >= 1 && alias <= kCustomFieldCount) m = alias;

  int kind = CustomFieldKind(m, control, nullptr);
  if (kind == kValueUnknown) return kCheckInvalid;

  bool empty = ValueIsEmpty(kind, stored);
  bool required = CustomFieldRequired(m, control);
  int result;
  if (empty) {
    result = required ? kCheckInvalid : kCheckValid;
  } else if (!CustomFieldValidated(m, control)) {
    result = kCheckValid;
  } else {
    int qualifier = CustomFieldQualifier(m, control);
    if (qualifier < 0 || qualifier > kCustomFieldCount) qualifier = 0;
    result = LookupHasValue(m, kind, qualifier, stored, profile, err) ? kCheckValid
                                                                      : kCheckInvalid;
  }
  if (result != kCheckValid && err != nullptr) {
    char label[kStrMax];
    CustomFieldLabel(m, label, sizeof label);
    char shown[4 * 80 + 1];
    FormatCustomValue(shown, sizeof shown, m, stored, control, nullptr);
    LogMsg(err, "%s (%s) is not valid.", label, shown);
  }
  return result;
}
