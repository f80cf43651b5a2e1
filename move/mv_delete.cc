// DelDoc and the queue of source deletions.
//
// A document leaves the source only after its copy is committed durably in
// the destination: with write groups and two database files, a crash or a
// power loss could otherwise keep the deletion and lose the copy. Syncing
// the destination for every document would cost more than the move itself,
// so the deletions wait in a queue (at most kQueueMax documents, at most
// kQueueMs old) and are carried out after one synced commit of the
// destination. A run cut short meanwhile leaves those documents in both
// datasets; their move records let the same command, run again, delete them
// from the source without copying them a second time. A deletion that fails
// (or a sync that fails) takes the copy out of the destination again: the
// document stays in the source, as if it had not been moved.
#include "move/mv_delete.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "lib/console/console.h"
#include "lib/docfiles/upd_index.h"
#include "lib/engine/dataset.h"
#include "lib/engine/dry_run.h"
#include "lib/profile/field_table.h"
#include "lib/program/program.h"
#include "lib/report/report.h"
#include "lib/report/tally.h"
#include "move/mv_checks.h"
#include "move/mv_datasets.h"
#include "qlwin/layout/profile.h"
#include "qlwin/qlwin.h"
#include "qlwin/qlwin_move.h"

namespace lp = layout::profile;

namespace {

constexpr std::size_t kQueueMax = 1000;
constexpr int64_t kQueueMs = 1000;
constexpr std::size_t kDeleteChunk = 20;  // source deletions per commit

unsigned long Num(DocNumber d) { return static_cast<unsigned long>(d); }

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

namespace {

// The profile of `number` in the open dataset. (Not ReadProfile, which ends
// the run once work was lost: the exit step still deletes a copy cut short.)
bool ReadDocument(DocNumber number, ProfileRecord* profile) {
  std::memset(profile->bytes, 0, sizeof profile->bytes);
  SetProfileDocNumber(*profile, number);
  return EngGetEqual(kTabProfile, 1, profile->bytes) == kEngOk;
}

}  // namespace

int DelDoc(DocNumber number, Stream* err, uint64_t fingerprint) {
  ProfileRecord profile;
  if (!ReadDocument(number, &profile)) {
    LogMsg(err, "Unable to find document %lu.", Num(number));
    return kFailed;
  }
  if (fingerprint != 0) {
    char comment[kMoveCommentSize];
    if (GetProfileComment(number, 0, comment, sizeof comment, err) != kDone) return kFailed;
    if (DocumentFingerprint(profile, comment) != fingerprint) {
      LogMsg(err, "Document %lu changed in the source while it was moved; it stays there.",
             Num(number));
      return kFailed;
    }
    // The reads above moved nothing of table 0: the cursor is still on the
    // profile, which EngDelete deletes.
  }
  if (layout::GetU32(profile.bytes, lp::kIndexQueueDate) != 0 &&
      layout::GetU8(profile.bytes, lp::kStatus) == static_cast<uint8_t>(ProfileLetter(kStrInternal)))
    UpdIndex(profile, kUpdIndexRemove, err);
  int rc = EngDelete(kTabProfile);
  if (rc == kEngWarning) {
    // Deleted; a file that another document names stays, and the engine
    // says which.
    ReportEngError(kEngError, err);
    rc = kEngOk;
  }
  if (rc != kEngOk) {
    LogMsg(err, "Error while trying to delete document %lu.", Num(number));
    ReportEngError(rc, err);
    return kFailed;
  }
  return kDone;
}

void QueueSourceDelete(DocNumber source, DocNumber copy, uint64_t fingerprint) {
  if (DryRun()) {
    // Nothing was copied and nothing is deleted: the line the move would log.
    LogMsg(g_program.success, "Old document number: %8lu     New document number: %8lu",
           Num(source), Num(copy));
    CountOutcome(Outcome::kDone);
    return;
  }
  if (g_mvRun.pending.empty()) g_mvRun.pendingSinceMs = NowMs();
  g_mvRun.pending.push_back({source, copy, fingerprint});
}

bool SourceDeletePending(DocNumber source) {
  return std::any_of(g_mvRun.pending.begin(), g_mvRun.pending.end(),
                     [source](const PendingDelete& p) { return p.source == source; });
}

namespace {

// The move of p failed after its copy was committed: the copy is deleted
// from the destination again, so that the document stays where it was.
void UndoCopy(const PendingDelete& p, int how) {
  LogMsg(g_program.err, "     Document %lu not moved!", Num(p.source));
  if (UseDataset(OpenSide::kDest, how) == kDone) DelDoc(p.copy, nullptr);
  CountOutcome(Outcome::kFailed);
}

void LogMoved(const PendingDelete& p) {
  LogMsg(g_program.success, "Old document number: %8lu     New document number: %8lu",
         Num(p.source), Num(p.copy));
}

}  // namespace

void FlushSourceDeletes(bool force, int how) {
  MvRun& run = g_mvRun;
  if (run.pending.empty()) return;
  if (!force && run.pending.size() < kQueueMax && NowMs() - run.pendingSinceMs < kQueueMs) return;
  Stream* err = g_program.err;
  bool durable = UseDataset(OpenSide::kDest, how) == kDone;
  if (durable) {
    int rc = EngSyncCommit();
    if (rc != kEngOk) {
      LogMsg(err, "Error making the destination's copies durable.");
      ReportEngError(rc, err);
      durable = false;
    }
  }
  // The deletions, a few documents to each open of the source: committed
  // together at its close, which lets their log lines out and then removes
  // their files (a kill before that leaves at most a chunk's files behind,
  // as strays). An entry stays queued until its chunk is done, so that a run
  // ending in the middle (a dataset that does not open or close) finds it in
  // its exit step.
  std::vector<PendingDelete> failed;
  while (!run.pending.empty()) {
    const std::size_t n = std::min(run.pending.size(), kDeleteChunk);
    const bool open = durable && UseDataset(OpenSide::kSource, how) == kDone;
    for (std::size_t i = 0; i < n; ++i) {
      PendingDelete& p = run.pending[i];
      ProfileRecord scratch;
      if (open && p.deleted && !ReadDocument(p.source, &scratch)) {
        // Deleted by a try the end of the run cut short: that deletion
        // stands, or waits in the group the engine commits last.
        continue;
      }
      if (open && DelDoc(p.source, err, p.fingerprint) == kDone) {
        p.deleted = true;
        LogMoved(p);
      } else {
        failed.push_back(p);
        p.copy = 0;  // taken out below, not counted as moved
      }
    }
    // Whether deletions whose close failed were committed is not known:
    // both datasets may hold those documents, which a rerun finishes.
    const bool committed = !open || CloseOpenDataset(how) == kDone;
    for (std::size_t i = 0; i < n; ++i)
      if (run.pending[i].copy != 0) CountOutcome(committed ? Outcome::kDone : Outcome::kFailed);
    run.pending.erase(run.pending.begin(), run.pending.begin() + static_cast<long>(n));
  }
  for (const PendingDelete& p : failed) UndoCopy(p, how);
  UseDataset(OpenSide::kSource, how);
}
