// The copy of one document in the destination.
#include "move/mv_store.h"

#include <cstring>

#include "lib/console/console.h"
#include "lib/docfiles/docfiles.h"
#include "lib/engine/dataset.h"
#include "lib/engine/dry_run.h"
#include "lib/profile/field_table.h"
#include "lib/program/program.h"
#include "lib/report/report.h"
#include "move/mv_datasets.h"
#include "move/mv_state.h"
#include "qlwin/layout/profile.h"
#include "qlwin/qlwin.h"
#include "qlwin/qlwin_move.h"

namespace lp = layout::profile;

namespace {

unsigned long Num(DocNumber d) { return static_cast<unsigned long>(d); }

bool IsExternal(const ProfileRecord& p) {
  return layout::GetU8(p.bytes, lp::kStatus) == static_cast<uint8_t>(ProfileLetter(kStrExternal));
}

// Location + File of a profile as one path in the internal character set
// (what InsPro takes as its source).
void InternalDocPath(char* out, std::size_t size, const ProfileRecord& p) {
  JoinDocPath(out, size, ProfileText(p, lp::kLocation), ProfileText(p, lp::kFile));
  ConvertText(kToInternal, out, size);
}

}  // namespace

int StoreCopy(const ProfileRecord& source, ProfileRecord& copy, Stream* err) {
  const DocNumber sourceNumber = ProfileDocNumber(source);
  if (!g_mv.noRenum && DryRun()) {
    // The number the destination would draw (the run draws none).
    uint32_t next = 0;
    int rc = EngPeekDocNumber(&next);
    if (rc != kEngOk) {
      LogMsg(err, "Error getting new document number.");
      ReportEngError(rc, err);
      return kFailed;
    }
    if (next <= g_mvRun.predicted) next = g_mvRun.predicted + 1;
    g_mvRun.predicted = next;
    SetProfileDocNumber(copy, next);
  } else if (!g_mv.noRenum) {
    int rc = EngNewDocNumber(copy.bytes + lp::kDocNumber.offset);
    if (rc != kEngOk) {
      LogMsg(err, "Error getting new document number.");
      ReportEngError(rc, err);
      return kFailed;
    }
  }
  const DocNumber doc = ProfileDocNumber(copy);
  // From here on a run that ends early deletes what was stored of the copy.
  if (!DryRun()) g_mvRun.copyInProgress = doc;
  const uint16_t version = layout::GetU16(copy.bytes, lp::kVersionNumber);
  const char* location = ProfileText(copy, lp::kLocation);
  const char* file = ProfileText(copy, lp::kFile);
  // An External document's file is not the dataset's: its Location and
  // File name it wherever it is, in the destination as in the source.
  if (!IsExternal(copy)) {
    int rc = EngBuildDocPath(copy.bytes);
    if (rc != kEngOk) {
      LogMsg(err, "Error making new path and filename for document %lu.", Num(doc));
      ReportEngError(rc, err);
      return kFailed;
    }
    if (OamFileInfo(doc, version, location, file, nullptr, err) == kDone) {
      // Only a file with exactly the source's bytes may be there: a copy a
      // move cut short left behind, which the copy takes. Any other file
      // refuses the document. (In a dry run the copy only tells which.)
      int rc = OamCopy(doc, version, ProfileText(source, lp::kLocation),
                       ProfileText(source, lp::kFile), location, file, kOamCopyStorage, err);
      if (rc != kDone) {
        if (rc == kOamCopyTaken)
          LogMsg(err, "Error: File (%s%s) already exists.", NativeCopy(location).c_str(),
                 NativeCopy(file).c_str());
        LogMsg(err, "     Document %lu not moved!", Num(sourceNumber));
        return kFailed;
      }
    }
  }
  char sourcePath[kPathSize * 2];
  InternalDocPath(sourcePath, sizeof sourcePath, source);
  if (g_program.debug) {
    char nativeSource[kPathSize * 4];
    JoinDocPath(nativeSource, sizeof nativeSource, ProfileText(source, lp::kLocation),
                ProfileText(source, lp::kFile));
    StatusMsg(2, "Source: %s\nDest: %s%s", nativeSource, NativeCopy(location).c_str(),
              NativeCopy(file).c_str());
    StatusMsg(2, "Source doc: %lu  Dest Doc: %lu", Num(sourceNumber), Num(doc));
  }
  if (DryRun()) return kDone;
  if (InsPro(copy, sourcePath, nullptr, kInsProMoveFlags, err) != kDone) {
    LogMsg(err, "     Document %lu not moved!", Num(sourceNumber));
    return kFailed;
  }
  return kDone;
}

int WriteComment(DocNumber doc, const char* comment, Stream* err) {
  if (DryRun()) return kDone;
  char lock[1];
  if (GetProfileComment(doc, 1, lock, sizeof lock, err) != kDone) {
    LogMsg(err, "Error marking comment for profile %lu in use.", Num(doc));
    return kFailed;
  }
  int rc = EngAddComment(doc, comment);
  if (rc != kEngOk) {
    LogMsg(err, "Error adding comment for profile %lu.", Num(doc));
    ReportEngError(rc, err);
    return kFailed;
  }
  return kDone;
}

int RecordMove(const ProfileRecord& copy, DocNumber sourceNumber, uint64_t fingerprint,
               bool complete, Stream* err) {
  if (DryRun()) return kDone;
  MoveRecord rec;
  rec.doc = ProfileDocNumber(copy);
  std::memcpy(rec.source, g_mvRun.sourceId, sizeof rec.source);
  rec.sourceDoc = sourceNumber;
  std::memcpy(rec.fingerprint, &fingerprint, sizeof fingerprint);
  rec.fingerprintSize = sizeof fingerprint;
  rec.complete = complete ? 1 : 0;
  int rc = EngPutMoveRecord(&rec);
  if (rc == kEngOk) return kDone;
  LogMsg(err, "Error recording where document %lu came from.", Num(rec.doc));
  ReportEngError(rc, err);
  return kFailed;
}

namespace {

// One version step with the destination open: the record (with the file
// name of the copy) and, for an older version, its file.
int CopyVersion(const ProfileRecord& source, const ProfileRecord& copy, const VersionRecord& rec,
                int v, Stream* err) {
  const DocNumber sourceNumber = ProfileDocNumber(source);
  const DocNumber doc = ProfileDocNumber(copy);
  const int current = layout::GetU16(copy.bytes, lp::kVersionNumber);
  const bool external = IsExternal(copy);
  const char* location = ProfileText(copy, lp::kLocation);
  ProfileRecord older = copy;
  const char* file = ProfileText(copy, lp::kFile);
  if (v < current && !external) {
    layout::PutU16(older.bytes, lp::kVersionNumber, static_cast<uint16_t>(v));
    int rc = EngBuildDocPath(older.bytes);
    if (rc != kEngOk) {
      LogMsg(err, "Error building destination path for version %d of doc %lu.", v,
             Num(sourceNumber));
      ReportEngError(rc, err);
      return kFailed;
    }
    // Every version lives in the document's Location, under its own name.
    file = ProfileText(older, lp::kFile);
    if (OamFileInfo(doc, static_cast<uint16_t>(v), location, file, nullptr, err) == kDone) {
      LogMsg(err, "Error: file (%s%s) already exists in destination location.",
             NativeCopy(location).c_str(), NativeCopy(file).c_str());
      return kFailed;
    }
  }
  if (DryRun()) return kDone;
  VersionRecord moved = rec;
  layout::PutU32(moved.bytes, layout::version::kDocNumber, doc);
  // An External document's versions keep the names they had.
  if (!external || v == current) SetVersionFileName(moved, file);
  int rc = EngInsert(kVersionTable, moved.bytes);
  if (rc != kEngOk) {
    LogMsg(err, "Error adding version %d of doc %lu into destination dataset.", v, Num(doc));
    ReportEngError(rc, err);
    return kFailed;
  }
  if (v < current && !external &&
      OamCopy(doc, static_cast<uint16_t>(v), ProfileText(source, lp::kLocation),
              VersionFileName(rec), location, file, kOamCopyStorage, err) != kDone)
    return kFailed;
  return kDone;
}

}  // namespace

int MoveVers(const ProfileRecord& source, const ProfileRecord& copy, uint64_t fingerprint,
             Stream* err) {
  const DocNumber sourceNumber = ProfileDocNumber(source);
  const int current = layout::GetU16(source.bytes, lp::kVersionNumber);
  bool marked = false;
  for (int v = 1; v <= current; ++v) {
    UseDataset(OpenSide::kSource);
    VersionRecord rec = VersionKey(sourceNumber, static_cast<uint16_t>(v));
    int rc = EngGetEqual(kVersionTable, kVersionKeyDocVersion, rec.bytes);
    if (rc != kEngOk) {
      // A version without a record is skipped; a read that failed otherwise
      // is not taken for a missing version.
      if (EngGetLastError() == kEngNotFound) continue;
      LogMsg(err, "Error reading version %d of doc %lu in the source dataset.", v,
             Num(sourceNumber));
      ReportEngError(rc, err);
      return kFailed;
    }
    UseDataset(OpenSide::kDest);
    if (CopyVersion(source, copy, rec, v, err) != kDone) return kFailed;
    if (v == current) {
      if (RecordMove(copy, sourceNumber, fingerprint, true, err) != kDone) return kFailed;
      marked = true;
    }
  }
  UseDataset(OpenSide::kDest);
  if (!marked && RecordMove(copy, sourceNumber, fingerprint, true, err) != kDone) return kFailed;
  return kDone;
}
