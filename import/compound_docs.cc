// CompoundDocs: linking two documents into one compound.
#include "import/compound_docs.h"

#include <cstring>

#include "lib/engine/dataset.h"
#include "lib/report/report.h"
#include "qlwin/qlwin.h"

namespace lp = layout::profile;

namespace {

// Reads profile `doc` into *p. 0, or the engine's result.
int Read(DocNumber doc, ProfileRecord* p) {
  std::memset(p->bytes, 0, sizeof p->bytes);
  SetProfileDocNumber(*p, doc);
  return EngGetEqual(kTabProfile, 1, p->bytes);
}

void NotFound(DocNumber doc, int rc, Stream* stream) {
  LogMsg(stream, "Document number %lu not found (could not be compounded)",
         static_cast<unsigned long>(doc));
  ReportEngError(rc, stream);
}

// Sets the compound number of the profile as read and rewrites it. 0, or
// the engine's result.
int SetCompound(const ProfileRecord& asRead, DocNumber compound) {
  ProfileRecord changed = asRead;
  layout::PutU32(changed.bytes, lp::kCompoundNumber, compound);
  return QL_update(kTabProfile, asRead.bytes, changed.bytes);
}

// One document joins the compound of the other: `joining` is read again
// (when asked), its number set and written.
int Join(DocNumber joining, ProfileRecord* record, bool readAgain, DocNumber compound,
         Stream* stream) {
  if (readAgain) {
    int rc = Read(joining, record);
    if (rc != kEngOk) {
      NotFound(joining, rc, stream);
      return kFailed;
    }
  }
  int rc = SetCompound(*record, compound);
  if (rc != kEngOk) {
    LogMsg(stream, "Document number %lu not updated (could not be compounded)",
           static_cast<unsigned long>(joining));
    ReportEngError(rc, stream);
    return kFailed;
  }
  return kDone;
}

}  // namespace

int CompoundDocs(DocNumber first, DocNumber second, unsigned flags, Stream* stream) {
  ProfileRecord a, b;
  int rc = Read(first, &a);
  if (rc != kEngOk) {
    NotFound(first, rc, stream);
    return kFailed;
  }
  rc = Read(second, &b);
  if (rc != kEngOk) {
    NotFound(second, rc, stream);
    return kFailed;
  }
  const DocNumber ca = ProfileCompoundNumber(a), cb = ProfileCompoundNumber(b);
  if (ca != 0 && cb == 0) return Join(second, &b, false, ca, stream);
  // A was read before B; B's read moved the cursor, so A is read afresh.
  if (ca == 0 && cb != 0) return Join(first, &a, true, cb, stream);
  if (ca != 0 && cb != 0) return kWarning;

  DocNumber compound = first;
  if (!(flags & kCompoundFirstNumber)) {
    rc = EngNewDocNumber(&compound);
    if (rc != kEngOk) {
      LogMsg(stream, "Could not get new document number, so could not compound docs");
      ReportEngError(rc, stream);
      return kFailed;
    }
  }
  rc = SetCompound(b, compound);
  if (rc != kEngOk) {
    LogMsg(stream, "Could update doc %lu, so could not compound docs",
           static_cast<unsigned long>(second));
    ReportEngError(rc, stream);
    return kFailed;
  }
  rc = Read(first, &a);
  if (rc == kEngOk) rc = SetCompound(a, compound);
  if (rc == kEngOk) return kDone;
  // The first half stands alone: B is taken out of the compound again.
  LogMsg(stream, "Failure accurred, try to back out update");
  ReportEngError(rc, stream);
  Read(second, &b);
  rc = SetCompound(b, 0);
  if (rc != kEngOk) {
    LogMsg(stream, "Failed to backout update");
    ReportEngError(rc, stream);
  }
  return kFailed;
}
