// MoveDoc: one document from the source to the destination.
//
// Per document: the source open (profile and comment read) -> the
// destination open (refusals, code checks, the copy with its file, its
// comment and its move record) -> closed -> source and destination
// alternately for the older versions -> the source deletion queued until
// the destination is synced (mv_delete.cc) -> the source open again.
//
// A failure after the new profile was stored deletes it from the
// destination again; the engine's delete takes its comment, version
// records, index entry, move record and files along, so nothing of the
// document stays there. The move record is complete only with the last
// version: a copy found incomplete by a later run was cut short, and is
// deleted and made again; a complete one whose source document is
// unchanged is the earlier run's finished copy, and only the source
// deletion is left to do.
#include "move/mv_document.h"

#include <cstring>

#include "lib/console/console.h"
#include "lib/engine/dataset.h"
#include "lib/engine/dry_run.h"
#include "lib/profile/field_table.h"
#include "lib/program/program.h"
#include "lib/report/report.h"
#include "lib/report/tally.h"
#include "move/mv_checks.h"
#include "move/mv_datasets.h"
#include "move/mv_delete.h"
#include "move/mv_state.h"
#include "move/mv_store.h"
#include "qlwin/layout/profile.h"
#include "qlwin/qlwin.h"
#include "qlwin/qlwin_move.h"

namespace lp = layout::profile;

namespace {

unsigned long Num(DocNumber d) { return static_cast<unsigned long>(d); }

enum class Copied { kYes, kPassedOver, kFailed, kFailedAfterStoreCopy };

bool FirstLetterIs(const ProfileRecord& p, layout::Field f, int stringNumber) {
  return layout::GetU8(p.bytes, f) == static_cast<uint8_t>(ProfileLetter(stringNumber));
}

// An earlier run's copy of the document in the destination (open): true
// when it is complete and made from the document as it is now (*copy is
// its number). A copy that run left incomplete is deleted; the document
// is then copied anew. So is a document changed since its copy was made
// (the earlier copy stays: it may have been worked on since).
bool FindEarlierCopy(DocNumber number, uint64_t fingerprint, DocNumber* copy) {
  if (g_mvRun.sourceId[0] == '\0') return false;
  MoveRecord rec;
  if (EngFindMoveRecord(g_mvRun.sourceId, number, &rec) != kEngOk) return false;
  uint64_t recorded = 0;
  if (rec.fingerprintSize == sizeof recorded) std::memcpy(&recorded, rec.fingerprint, sizeof recorded);
  if (rec.complete) {
    *copy = rec.doc;
    if (recorded == fingerprint) return true;
    // The earlier copy is of the document as it was then; both stay.
    LogMsg(g_program.err,
           "Doc %lu has changed since an earlier run copied it to document %lu; "
           "it is copied again.",
           Num(number), Num(rec.doc));
    return false;
  }
  if (!DryRun()) {
    DelDoc(rec.doc, nullptr);
    // Committed before the new copy is made: the old copy's files go
    // after the commit, and under /NoRenum the new one takes their place.
    UseDataset(OpenSide::kSource);
    UseDataset(OpenSide::kDest);
  }
  return false;
}

// Deletes the copy being made from the destination again (its move
// failed). Leaves the destination closed.
void DropCopy(DocNumber copy) {
  if (DryRun()) return;
  UseDataset(OpenSide::kDest);
  DelDoc(copy, nullptr);
  CloseOpenDataset();
  g_mvRun.copyInProgress = 0;
}

// The destination is open. Copies the document, or refuses it.
Copied CopyToDestination(const ProfileRecord& source, const char* comment, uint64_t fingerprint,
                          DocNumber* copyNumber) {
  Stream* err = g_program.err;
  const DocNumber number = ProfileDocNumber(source);
  if (FirstLetterIs(source, lp::kInUse, kStrInUse)) {
    LogMsg(err, "Doc %lu is in use.  Not moved!", Num(number));
    return Copied::kPassedOver;
  }
  if (FirstLetterIs(source, lp::kStatus, kStrArchived)) {
    LogMsg(err, "Doc %lu is archived.  Not moved!", Num(number));
    return Copied::kPassedOver;
  }
  if (FindEarlierCopy(number, fingerprint, copyNumber)) return Copied::kYes;
  if (!g_mv.noVal) CheckMovedCodes(source, err);

  ProfileRecord copy = source;
  if (g_mv.upn) UpnTitle(copy, g_mvRun.sourceCode, number);
  layout::PutU32(copy.bytes, lp::kIndexQueueDate, 0);
  std::memset(copy.bytes + lp::kHomeDS.offset, 0, lp::kHomeDS.width);
  layout::PutU32(copy.bytes, lp::kHomeDocNumber, 0);

  if (StoreCopy(source, copy, err) != kDone) {
    g_mvRun.copyInProgress = 0;  // nothing of it was stored
    return Copied::kFailedAfterStoreCopy;
  }
  const DocNumber doc = ProfileDocNumber(copy);
  *copyNumber = doc;
  const bool versions = layout::GetU16(source.bytes, lp::kVersionNumber) > 1;
  if (WriteComment(doc, comment, err) != kDone ||
      RecordMove(copy, number, fingerprint, !versions, err) != kDone) {
    CloseOpenDataset();
    DropCopy(doc);
    return Copied::kFailedAfterStoreCopy;
  }
  CloseOpenDataset();
  if (versions) {
    if (MoveVers(source, copy, fingerprint, err) != kDone) {
      LogMsg(err, "     Document %lu not moved!", Num(number));
      CloseOpenDataset();
      DropCopy(doc);
      return Copied::kFailedAfterStoreCopy;
    }
    CloseOpenDataset();
  }
  g_mvRun.copyInProgress = 0;
  return Copied::kYes;
}

}  // namespace

int MoveDoc(DocNumber number, void* context) {
  (void)context;
  Stream* err = g_program.err;
  CheckAbort();
  // A document named twice: its first move must be finished before it is
  // read again (it is then no longer in the source).
  FlushSourceDeletes(SourceDeletePending(number));
  UseDataset(OpenSide::kSource);

  // ReadProfile also ends the run (exit code 7) once the engine has lost a
  // group of writes: nothing more is moved on top of lost work.
  ProfileRecord source;
  if (ReadProfile(number, source.bytes, nullptr) != kDone) {
    LogMsg(err, "Could not read profile for document %lu", Num(number));
    ReportEngError(kEngError, err);
    CountOutcome(Outcome::kFailed);
    return 0;
  }
  char comment[kMoveCommentSize];
  if (GetProfileComment(number, 0, comment, sizeof comment, err) != kDone) {
    CountOutcome(Outcome::kFailed);
    return 0;
  }
  const uint64_t fingerprint = DocumentFingerprint(source, comment);

  UseDataset(OpenSide::kDest);
  DocNumber copy = 0;
  Copied outcome = CopyToDestination(source, comment, fingerprint, &copy);
  switch (outcome) {
    case Copied::kYes:
      if (g_program.stat)
        StatusMsg(0, "old doc # %8lu     new doc # %8lu", Num(number), Num(copy));
      QueueSourceDelete(number, copy, fingerprint);
      break;
    case Copied::kPassedOver:
      CountOutcome(Outcome::kPassedOver);
      break;
    case Copied::kFailedAfterStoreCopy:
      if (g_program.stat) StatusMsg(0, "Document # %8lu -- Not Moved!", Num(number));
      [[fallthrough]];
    case Copied::kFailed:
      CountOutcome(Outcome::kFailed);
      break;
  }
  UseDataset(OpenSide::kSource);
  return 0;
}

void FinishInterruptedMove() {
  MvRun& run = g_mvRun;
  SettleAfterFailedClose();
  if (run.copyInProgress != 0) {
    DocNumber copy = run.copyInProgress;
    run.copyInProgress = 0;
    // A destination still open holds the copy's last writes, which the
    // engine's last commit takes: the deletion goes with them.
    bool deleted = run.open == OpenSide::kDest && DelDoc(copy, nullptr) == kDone;
    if (!deleted && UseDataset(OpenSide::kDest, kHowReport) == kDone) DelDoc(copy, nullptr);
  }
  FlushSourceDeletes(true, kHowReport);
}
