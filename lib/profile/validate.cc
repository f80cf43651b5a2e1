// Code checks against the dataset's lookup tables, and the dispatch of a
// typed field value to its check.
#include "lib/profile/validate.h"

#include <cstring>

#include "lib/engine/dataset.h"
#include "qlwin/layout/application.h"
#include "qlwin/layout/control.h"
#include "qlwin/layout/dataset.h"
#include "qlwin/layout/doctype.h"
#include "qlwin/layout/screen_access.h"
#include "qlwin/layout/security.h"
#include "qlwin/layout/user.h"
#include "qlwin/qlwin.h"
#include "lib/profile/field_table.h"
#include "lib/report/report.h"

namespace {

constexpr size_t kRecordMax = 512;  // larger than every lookup record

// Places the code, cut to width - 1 characters and normalised, at `field`
// of a zero-filled record, and looks it up by key 1.
bool TableHasCode(int table, layout::Field field, const char* code) {
  unsigned char record[kRecordMax] = {};
  layout::PutText(record, field, code);
  // Only the copy in the record is normalised; the caller's text stays as typed for the message.
  EngNormalizeKey(layout::FieldPtr(record, field));
  return EngGetEqual(table, 1, record) == 0;
}

// `what` names the code in the message: "<what> (<code>) is not valid.".
int TableCheck(int table, layout::Field field, const char* code, Stream* err, const char* what) {
  // A null err makes this a silent check, which the security list uses to try a code as a user and
  // then as a group.
  if (TableHasCode(table, field, code)) return kCheckValid;
  // Messages show the code in the native character set, as every text shown
  // or logged is.
  if (err != nullptr) LogMsg(err, "%s (%s) is not valid.", what, NativeCopy(code).c_str());
  return kCheckInvalid;
}

}  // namespace

int CheckUserCode(const char* code, Stream* err) {
  return TableCheck(kTabUser, layout::user::kCode, code, err, "User code");
}

int CheckApplicationCode(const char* code, Stream* err) {
  return TableCheck(kTabApplication, layout::application::kCode, code, err,
                    "Application code");
}

int CheckDocumentType(const char* code, Stream* err) {
  return TableCheck(kTabDocType, layout::doctype::kCode, code, err,
                    "Document Type");
}

int CheckScreenAccessCode(const char* code, Stream* err) {
  return TableCheck(kTabScreenAccess, layout::screen_access::kCode, code, err,
                    "Screen Access code");
}

int CheckSecurityGroup(const char* code, Stream* err) {
  return TableCheck(kTabSecurity, layout::security::kCode, code, err,
                    "Security code");
}

// The open dataset's own code is accepted without a table lookup. Another code is searched by key
// 2, and if there is no equal entry, the next greater one counts only when its code is the same.
int CheckDatasetCode(const char* code, Stream* err) {
  // The zero fill and the copy of at most width - 1 bytes keep the key terminated when a long code
  // is cut.
  char key[layout::dataset::kCode.width] = {};
  std::strncpy(key, code, sizeof key - 1);
  EngNormalizeKey(key);
  char own[layout::control::kDatasetCode.width];
  layout::GetText(ReadControl(), layout::control::kDatasetCode, own, sizeof own);
  if (std::strcmp(key, own) == 0) return kCheckValid;

  unsigned char record[layout::dataset::kSize] = {};
  layout::PutText(record, layout::dataset::kCode, key);
  bool found = EngGetEqual(kTabDataset, 2, record) == 0;
  if (!found && EngGetGreater(kTabDataset, record) == 0) {
    found = layout::TextIs(record, layout::dataset::kCode, key);
  }
  if (found) return kCheckValid;
  FilePrintf(err, "Dataset code (%s) is not valid.\n", NativeCopy(code).c_str());
  return kCheckInvalid;
}

// The name is normalised in the caller's buffer, even when it is then refused, and the message
// shows that form. It must equal one of the strings in full.
int CheckEnvironmentName(char* name, Stream* err) {
  static const int kEnvironmentStrings[] = {3654, 3655, 3656, 3657, 3709, 3710, 3711, 3712};
  EngNormalizeKey(name);
  for (int number : kEnvironmentStrings) {
    char s[kStrMax];
    GetStr(number, kStrDefault, s, sizeof s, nullptr, nullptr);
    // A string the file does not have names no environment.
    if (s[0] != '\0' && std::strcmp(s, name) == 0) return kCheckValid;
  }
  if (err != nullptr) LogMsg(err, "Environment name (%s) is not valid.", NativeCopy(name).c_str());
  return kCheckInvalid;
}

// The field's table entry chooses the check. An index outside the table and a field without a
// check are both accepted, so a caller must not take a valid result as proof that the field
// exists. The text may be changed, because the environment check normalises it in place.
int ValidateFieldValue(int n, char* text, int which, Stream* msg) {
  if (n < 0 || n >= kFieldCount) return kCheckValid;
  const FieldDescriptor& f = FieldTable[n];
  // Fields such as daterevised, revisor and the custom fields allow a blank here, but only as
  // kFromValue. In any other role the empty text goes on to the field's check.
  if (which == kFromValue && text[0] == '\0' && (f.validation & BlankFromAllowed)) {
    return kCheckValid;
  }
  // Only the first character counts, compared as an ASCII capital, so "yes" passes as Y for the In
  // Use flag. Empty text is accepted.
  auto letterCheck = [&](const char* letters, const char* what) {
    if (text[0] == '\0') return kCheckValid;
    char c = text[0];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (std::strchr(letters, c) != nullptr) return kCheckValid;
    FilePrintf(msg, "%s (%s) is not valid.\n", what, NativeCopy(text).c_str());
    return kCheckInvalid;
  };
  // The mask removes flag bits such as BlankFromAllowed, which share the word with the kind;
  // without it, revisor would not match ValidateUser.
  switch (f.validation & kValidationKindMask) {
    case ValidateUser: return CheckUserCode(text, msg);
    case ValidateApplication: return CheckApplicationCode(text, msg);
    case ValidateDocType: return CheckDocumentType(text, msg);
    case ValidateSecurity: return CheckSecurity(text, msg);
    case ValidateDataset: return CheckDatasetCode(text, msg);
    case ValidateEnvironment: return CheckEnvironmentName(text, msg);
    case ValidateInUse: return letterCheck("YNC", "In Use flag");
    case ValidateStatus: return letterCheck("IEA", "Status");
    case ValidateCustom: {
      // The type of a custom field is CustomField combined with its number, so table index 11
      // gives c = 1.
      int c = f.type & kFieldCustomMask;
      // Conversion can lengthen the text: a Windows-1252 character takes up to three bytes in
      // UTF-8, so four per character and a NUL are enough. The zero fill terminates the text that
      // strncpy cuts.
      char native[4 * kCustomTextMax + 1];
      std::memset(native, 0, sizeof native);
      std::strncpy(native, text, kCustomTextMax);
      ConvertText(kToNative, native, sizeof native);
      char stored[kCustomValueSize];
      // Packing takes native text, hence the conversion above. The check then runs on the stored
      // form, not on the text as typed, and a value that cannot be packed is refused before it.
      if (PackCustomValue(stored, c, native, nullptr, msg) != 0) return kCheckInvalid;
      return CheckCustomValue(c, stored, nullptr, nullptr, msg);
    }
    default: return kCheckValid;
  }
}
