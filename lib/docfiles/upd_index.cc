// Text-index decision for one profile.
#include "lib/docfiles/upd_index.h"

#include <cstring>

#include "lib/engine/dataset.h"
#include "qlwin/layout/application.h"
#include "qlwin/layout/doctype.h"
#include "qlwin/layout/profile.h"
#include "qlwin/qlwin.h"
#include "lib/profile/dates.h"
#include "lib/report/report.h"

namespace lp = layout::profile;

namespace {

constexpr int kStrTypeLabel = 5, kStrApplicationLabel = 6;
constexpr size_t kLabelSize = 81;

// Bits of mode + 1: mode 0 gives 1 (remove), mode 1 gives 2 (index), mode 2 gives 3 (both), and
// mode 5 gives 6 (index, Archived included).
constexpr unsigned kMayRemove = 0x01, kMayIndex = 0x02, kMayIndexArchived = 0x04;

// Reads the index flag of a code from a lookup table (document types or
// applications). 0 with *flag filled, or the engine code after the
// "not found" message.
int LookUpIndexFlag(int table, size_t recordSize, layout::Field flagField, const char* code,
                    int labelString, DocNumber doc, char* flag, size_t flagSize,
                    Stream* err) {
  unsigned char rec[layout::application::kSize] = {};  // the larger of the two records
  static_assert(layout::application::kSize >= layout::doctype::kSize);
  std::memset(rec, 0, recordSize);
  // At most 8 bytes of the code form the key, and the zeroed buffer pads a shorter one. The same
  // buffer then receives the record that was found.
  std::memcpy(rec, code, strnlen(code, 8));
  int rc = EngGetEqual(table, 1, rec);
  if (rc != kEngOk) {
    if (err != nullptr) {
      char label[kLabelSize];
      GetStr(labelString, kStrNative, label, sizeof label, nullptr, err);
      LogMsg(err, "%s %s not found; document %ld not indexed.", label, NativeCopy(code).c_str(),
             static_cast<long>(doc));
    }
    return rc;
  }
  layout::GetText(rec, flagField, flag, flagSize);
  return kEngOk;
}

}  // namespace

int UpdIndex(ProfileRecord& profile, int mode, Stream* err) {
  const unsigned f = static_cast<unsigned>(mode + 1);
  const DocNumber doc = layout::GetU32(profile.bytes, lp::kDocNumber);
  char code[lp::kType.width];

  char typeFlag[layout::doctype::kIndexFlag.width];
  layout::GetText(profile.bytes, lp::kType, code, sizeof code);
  // The type is looked up first and a failure returns at once, so at most one "not found" message
  // appears per call.
  int rc = LookUpIndexFlag(kTabDocType, layout::doctype::kSize, layout::doctype::kIndexFlag,
                           code, kStrTypeLabel, doc, typeFlag, sizeof typeFlag, err);
  if (rc != kEngOk) return rc;

  char appFlag[layout::application::kIndexFlag.width];
  layout::GetText(profile.bytes, lp::kApplication, code, sizeof code);
  rc = LookUpIndexFlag(kTabApplication, layout::application::kSize,
                       layout::application::kIndexFlag, code, kStrApplicationLabel, doc,
                       appFlag, sizeof appFlag, err);
  if (rc != kEngOk) return rc;

  char yes[kStrMax];
  GetStr(kStrInUse, 0, yes, sizeof yes, nullptr, err);
  // This copy must be taken before the date is changed below, because UpdateRecord is given both
  // the record as read and the new one.
  const ProfileRecord asRead = profile;

  const char* status = layout::FieldPtr(profile.bytes, lp::kStatus);
  auto statusIs = [&](int number) { return StrIs(number, 0, status, 0, nullptr, err); };

  enum { kNothing, kIndex, kRemove } decision = kNothing;
  // The else belongs to this whole condition. When both flags say yes and indexing is allowed, a
  // status that does not qualify leaves things as they are: in mode 2 an Archived document keeps
  // its date. In mode 0 the index bit is missing, so even a document with both flags set goes on
  // to the removal test.
  if (std::strcmp(typeFlag, yes) == 0 && std::strcmp(appFlag, yes) == 0 && (f & kMayIndex)) {
    if (statusIs(kStrInternal) || ((f & kMayIndexArchived) && statusIs(kStrArchived)))
      decision = kIndex;
  } else if (layout::GetU32(profile.bytes, lp::kIndexQueueDate) != 0 && (f & kMayRemove) &&
             !statusIs(kStrExternal)) {
    // A zero date means nothing was queued, so such a document never gets here and no removal is
    // requested for it.
    decision = kRemove;
  }
  if (decision == kNothing) return kEngOk;

  layout::PutU32(profile.bytes, lp::kIndexQueueDate, decision == kIndex ? TodayDate() : 0);
  UpdateRecord(kTabProfile, asRead.bytes, profile.bytes);
  // In a dry run the engine's text index is left alone, though the caller's record already carries
  // the new date.
  if (DryRun()) return kEngOk;
  // The date is written before this call, so it stays in place when the engine fails; the returned
  // code tells the caller.
  rc = EngIndexText(decision == kIndex ? 1 : 0, doc);
  if (rc != kEngOk && err != nullptr) {
    LogMsg(err, "Error %sindexing text for document %ld.", decision == kIndex ? "" : "de-",
           static_cast<long>(doc));
    ReportEngError(rc, err);
  }
  return rc;
}
