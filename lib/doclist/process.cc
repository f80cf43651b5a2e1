// ProcessDocumentList: the document walk of the change, print and
// fix-location programs - read, poll, filter, show, hand over.
#include "lib/console/console.h"
#include "lib/doclist/doclist.h"
#include "lib/doclist/doclist_internal.h"
#include "lib/engine/dataset.h"
#include "lib/report/report.h"
#include "lib/report/tally.h"

namespace lp = layout::profile;

namespace {

struct FilterContext {
  ProfileRoutine routine;
  Stream* err;
  unsigned flags;
  bool passed;
  const char* userCode;
  void* context;
  ProfileLetters letters;
};

// Why the filter refuses the profile, or nullptr. The first match wins.
const char* RefusalReason(const ProfileRecord& p, unsigned flags, const ProfileLetters& l) {
  char status = ProfileText(p, lp::kStatus)[0];
  char inUse = ProfileText(p, lp::kInUse)[0];
  if (status == l.internal && !(flags & LF_INTERNAL)) return "Internal";
  if (status == l.archived && !(flags & LF_ARCHIVED)) return "Archived";
  if (status == l.external && !(flags & LF_EXTERNAL)) return "External";
  if (inUse == l.notInUse && !(flags & LF_NOT_IN_USE)) return "Not In Use";
  if (inUse == l.inUse && !(flags & LF_IN_USE)) return "In Use";
  if (inUse == l.checkedOut && !(flags & LF_CHECKED_OUT)) return "Checked Out";
  return nullptr;
}

// `preread`: the profile as the walk's read-ahead has it (what ReadProfile
// would give now), or null.
int FilterDocument(DocNumber doc, ProfileRecord* preread, void* context) {
  auto* fc = static_cast<FilterContext*>(context);
  ProfileRecord read;
  if (preread != nullptr) {
    StopIfWorkLost(fc->err);  // as ReadProfile does first
  } else if (ReadProfile(doc, read.bytes, fc->err) != 0) {
    CountOutcome(Outcome::kFailed);
    return 0;
  }
  ProfileRecord& profile = preread != nullptr ? *preread : read;
  if (fc->flags & LF_ASK_EXIT) CheckAbort();
  if (const char* reason = RefusalReason(profile, fc->flags, fc->letters)) {
    if (fc->flags & LF_REPORT_REFUSED) {
      LogMsg(fc->err, " Document %lu is %s.  It can't be processed by this utility.",
             static_cast<unsigned long>(doc), reason);
    }
    CountOutcome(Outcome::kPassedOver);
    return 0;
  }
  if (fc->flags & LF_SHOW_STATUS) StatusMsg(0, "Doc: %8lu", static_cast<unsigned long>(doc));
  // The routine counts what became of the document; one that counts
  // nothing did what was asked.
  std::uint64_t counted = Tally().total();
  int rc = fc->routine(&profile, fc->context);
  if (Tally().total() == counted) CountOutcome(Outcome::kDone);
  fc->passed = true;
  return rc;
}

}  // namespace

int ProcessDocumentList(const char* const* items, ProfileRoutine routine, void* context,
                        unsigned flags, const char* userCode, Stream* err) {
  FilterContext fc{routine, err, flags, false, userCode, context, ReadProfileLetters()};
  int rc = ExpandDocumentListPreread(items, FilterDocument, &fc, userCode, err);
  if (!fc.passed && rc == 0) return NoDocuments;
  return rc;
}
