// The move's code checks, the /Upn title and the source fingerprint.
#include "move/mv_checks.h"

#include <cstdio>
#include <cstring>

#include "lib/engine/dataset.h"
#include "lib/profile/custom_fields.h"
#include "lib/profile/validate.h"
#include "lib/report/report.h"
#include "qlwin/layout/profile.h"

namespace lp = layout::profile;

namespace {

using CodeCheck = int (*)(const char* code, Stream* err);

// A failed check reads "<what> of document %ld (%s) not a valid <kind>.".
struct CodeField {
  // Its offset also tells the rows apart: CheckMovedCodes finds the revisor by it.
  layout::Field field;
  CodeCheck check;
  const char* what;
  const char* kind;
};

const CodeField kCodeFields[] = {
    {lp::kAuthor, CheckUserCode, "Author", "user"},
    {lp::kCreator, CheckUserCode, "Creator", "user"},
    {lp::kRevisor, CheckUserCode, "Last Retriever", "user"},
    {lp::kSecurity, CheckSecurity, "Security code", "group"},
    {lp::kType, CheckDocumentType, "Document type", "type"},
    {lp::kApplication, CheckApplicationCode, "Application code", "code"},
};

}  // namespace

int CheckMovedCodes(const ProfileRecord& profile, Stream* err) {
  const long doc = static_cast<long>(ProfileDocNumber(profile));
  int failed = 0;
  for (const CodeField& f : kCodeFields) {
    // The last retriever counts only once the document was revised.
    if (f.field.offset == lp::kRevisor.offset &&
        layout::GetU32(profile.bytes, lp::kDateRevised) == 0)
      continue;
    const char* code = ProfileText(profile, f.field);
    // The checks are asked without a stream: the move writes its own line.
    if (f.check(code, nullptr) == kCheckValid) continue;
    LogMsg(err, "%s of document %ld (%s) not a valid %s.", f.what, doc, NativeCopy(code).c_str(), f.kind);
    ++failed;
  }
  const unsigned char* control = ReadControl();
  // Custom fields are numbered from 1, so the last one is kCustomFieldCount itself.
  for (int n = 1; n <= kCustomFieldCount; ++n) {
    if (CheckCustomValue(n, CustomFieldAddress(n, &profile), &profile, control, nullptr) ==
        kCheckValid)
      continue;
    LogMsg(err, "Custom %d code of document %ld not a valid code.", n, doc);
    ++failed;
  }
  return failed;
}

void UpnTitle(ProfileRecord& profile, const char* sourceCode, DocNumber sourceNumber) {
  // The title is built in its own buffer because the old name is read from the same field that
  // PutText then overwrites.
  char title[kPathSize];
  std::snprintf(title, sizeof title, "%s:%lu %s", sourceCode,
                static_cast<unsigned long>(sourceNumber), ProfileText(profile, lp::kName));
  // Cuts a longer title; a shorter one has already ended and stays as it is. With code CODE1234
  // and number 4294967295 the prefix takes 20 characters, which leaves 50 for the old name.
  // kPathSize must stay above 70 for this index.
  title[kUpnNameMax] = '\0';
  layout::PutText(profile.bytes, lp::kName, title);
}

// The move record keeps this value, and a later run compares it to decide whether an earlier copy
// still matches. Changing the constants, the order or the bytes covered makes finished copies
// count as outdated, so their documents are copied again.
uint64_t DocumentFingerprint(const ProfileRecord& profile, const char* comment) {
  uint64_t h = 14695981039346656037ull;
  auto mix = [&h](const unsigned char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      h ^= p[i];
      h *= 1099511628211ull;
    }
  };
  mix(profile.bytes, sizeof profile.bytes);
  const char* text = comment != nullptr ? comment : "";
  // The terminating zero is hashed too, so an empty comment still mixes in one byte.
  mix(reinterpret_cast<const unsigned char*>(text), std::strlen(text) + 1);
  return h;
}
