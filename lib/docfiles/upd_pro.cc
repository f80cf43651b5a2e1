// UpdPro: write a changed profile and move its files, all or nothing.
//
// Order of work, and why: every copy into the new place is made first (the
// old files stay untouched), then the profile is written, and only then are
// the old files deleted. A failure before the profile write puts the version
// record back and then deletes what was copied, so the document stays whole
// in its old place.
//
// Crashes: the profile write joins the engine's open write group, so the old
// files are deleted by the engine only after that group's commit (a delete
// requested while writes are uncommitted waits for them); a run killed
// before the commit leaves the profile naming the old files, which are all
// there, and the new copies as strays. The rerun finds those copies at the
// new place with exactly the old files' bytes and takes them as its own
// (OamCopy adopts them), so it finishes the move; a different file there is
// refused as before.
#include "lib/docfiles/upd_pro.h"

#include <cstring>

#include "lib/console/console.h"
#include "lib/docfiles/oam.h"
#include "lib/docfiles/upd_index.h"
#include "lib/engine/dataset.h"
#include "qlwin/layout/profile.h"
#include "qlwin/qlwin.h"
#include "lib/profile/profile_record.h"
#include "lib/report/report.h"

namespace lp = layout::profile;
namespace lv = layout::version;

namespace {

uint16_t VersionOf(const ProfileRecord& p) { return layout::GetU16(p.bytes, lp::kVersionNumber); }
const char* Field(const ProfileRecord& p, layout::Field f) { return layout::FieldPtr(p.bytes, f); }

// Text fields compared within their width.
bool SameText(const ProfileRecord& a, const ProfileRecord& b, layout::Field f) {
  return std::strncmp(Field(a, f), Field(b, f), f.width) == 0;
}

bool StatusIs(const ProfileRecord& p, int number, Stream* err) {
  return StrIs(number, 0, Field(p, lp::kStatus), 0, nullptr, err);
}

// A read that ran past the last record.
bool IsEndOfTable(int rc) {
  if (rc != kEngError) return false;
  int detail = EngGetLastError();
  return detail == kEngNoNext || detail == kEngEndOfFile;
}

// A read that found no record with the key.
bool IsNotFound(int rc) { return rc == kEngError && EngGetLastError() == kEngNotFound; }

// Deletes every name of the list in `location` (the list is emptied).
void DeleteAll(CopiedFileList& list, const char* location, Stream* err) {
  std::string name;
  while (list.Take(&name)) OamDelete(0, 0, location, name.c_str(), err);
}

}  // namespace

int ChangeVersionFileName(const VersionRecord* record, const char* newName,
                          const ProfileRecord* profile, Stream* err, UpdProWork* work) {
  VersionRecord asRead;
  if (record != nullptr) {
    asRead = *record;
  } else {
    DocNumber doc = profile ? ProfileDocNumber(*profile) : 0;
    uint16_t version = profile ? VersionOf(*profile) : 0;
    asRead = VersionKey(doc, version);
    int rc = EngGetEqual(kTabVersion, kVersionKeyDocVersion, asRead.bytes);
    if (rc != kEngOk) {
      LogMsg(err, "Can't find version record for current version.  (Doc: %lu Ver: %u)",
             static_cast<unsigned long>(doc), static_cast<unsigned>(version));
      ReportEngError(rc, err);
      return kWarning;
    }
  }
  VersionRecord changed = asRead;
  SetVersionFileName(changed, newName);
  int rc = UpdateRecord(kTabVersion, asRead.bytes, changed.bytes);
  if (rc != kEngOk) {
    LogMsg(err, "Error changing file name in last version record of doc: %ld.",
           static_cast<long>(VersionDocNumber(asRead)));
    ReportEngError(rc, err);
    return kFailed;
  }
  if (work != nullptr) {
    work->versionRenamed = true;
    char old[lv::kFile.width];
    layout::GetText(asRead.bytes, lv::kFile, old, sizeof old);
    work->oldVersionFile = old;
  }
  return kDone;
}

int MoveVersionFiles(const ProfileRecord& profile, const char* oldLocation, int options,
                     Stream* err, UpdProWork* work) {
  UpdProWork local;
  UpdProWork& w = work != nullptr ? *work : local;
  const DocNumber doc = ProfileDocNumber(profile);
  const uint16_t current = VersionOf(profile);
  const char* newLocation = Field(profile, lp::kLocation);
  const char* newFile = Field(profile, lp::kFile);
  CopiedFileList copiedHere;  // this call's copies, for its own failure
  bool renamedHere = false;

  // Undoes this call's rename and copies (in that order: a file is deleted
  // only once no record names it), and takes its names off w.copied again
  // (they were added at the front), so that nothing is deleted twice.
  auto fail = [&]() {
    std::string name;
    for (const std::string& mine : copiedHere.Names()) {
      (void)mine;
      w.copied.Take(&name);
    }
    if (renamedHere) {
      ChangeVersionFileName(nullptr, w.oldVersionFile.c_str(), &profile, err, nullptr);
      w.versionRenamed = false;
    }
    DeleteAll(copiedHere, newLocation, err);
    return kFailed;
  };
  // A read that failed otherwise than by finding nothing more: the walk
  // cannot tell which files are still to move.
  auto readFailed = [&](int rc) {
    LogMsg(err, "Error reading version records for profile %lu",
           static_cast<unsigned long>(doc));
    ReportEngError(rc, err);
    return fail();
  };

  VersionRecord rec = VersionKey(doc, 1);
  int rc = EngGetEqual(kTabVersion, kVersionKeyDocVersion, rec.bytes);
  if (rc != kEngOk) {
    if (!IsNotFound(rc)) return readFailed(rc);
    rc = EngGetGreater(kTabVersion, rec.bytes);
  }
  while (rc == kEngOk && VersionDocNumber(rec) == doc) {
    if (VersionNumberOf(rec) == current) {
      if (ChangeVersionFileName(&rec, newFile, nullptr, err, &w) == kFailed) return fail();
      renamedHere = true;
    } else {
      char name[lv::kFile.width];
      layout::GetText(rec.bytes, lv::kFile, name, sizeof name);
      if (options & kUpdProShowMoves)
        StatusMsg(0, "Moving file: %.65s\r", NativeCopy(name).c_str());
      int copied = OamCopy(0, 0, oldLocation, name, newLocation, name, kOamCopyStorage, err);
      if (copied == kOamCopyTaken)
        LogMsg(err, "Error: File (%s%s) already exists in new location.",
               NativeCopy(newLocation).c_str(), NativeCopy(name).c_str());
      if (copied != kDone) {
        LogMsg(err, "Error copying version file %s%s to %s%s.\n  Document %lu not updated.",
               NativeCopy(oldLocation).c_str(), NativeCopy(name).c_str(),
               NativeCopy(newLocation).c_str(), NativeCopy(name).c_str(),
               static_cast<unsigned long>(doc));
        return fail();
      }
      copiedHere.Add(name);
      w.copied.Add(name);
    }
    rc = EngGetNext(kTabVersion, kVersionKeyDocVersion, rec.bytes);
  }
  if (rc != kEngOk && !IsEndOfTable(rc)) return readFailed(rc);
  return kDone;
}

int UpdPro(const ProfileRecord& old, ProfileRecord& changed, int options, Stream* err) {
  UpdProWork work;
  const DocNumber doc = ProfileDocNumber(changed);
  const uint16_t version = VersionOf(changed);

  if (!StatusIs(changed, kStrExternal, err)) {
    int rc = EngBuildDocPath(changed.bytes);
    if (rc != kEngOk) {
      LogMsg(err, "Unable to build new path for document %lu.", static_cast<unsigned long>(doc));
      ReportEngError(rc, err);
      return kFailed;
    }
    if (!SameText(old, changed, lp::kLocation) &&
        OamMakeDir(doc, version, Field(changed, lp::kLocation), err) != kDone) {
      LogMsg(err, "Unable to Create directory %s.\n  Document %lu not updated.",
             NativeCopy(Field(changed, lp::kLocation)).c_str(), static_cast<unsigned long>(doc));
      return kFailed;
    }
  }

  const char* oldLoc = Field(old, lp::kLocation);
  const char* oldFile = Field(old, lp::kFile);
  const char* newLoc = Field(changed, lp::kLocation);
  const char* newFile = Field(changed, lp::kFile);
  const bool locationChanged = !SameText(old, changed, lp::kLocation);
  const bool pathChanged = locationChanged || !SameText(old, changed, lp::kFile);
  // The files move with a rebuilt path. An Internal or Archived document
  // whose current file is surely not at the old place (none was ever
  // stored, or an Archived one's was taken out of storage) gets only its
  // path rebuilt: there is nothing to move. An Internal document with older
  // versions always moves (their files are in its directory), and so does
  // one whose file the engine cannot see (the copy then says why).
  bool moving = false;
  if (pathChanged && !StatusIs(changed, kStrExternal, err)) {
    int stored = OamFileInfo(doc, version, oldLoc, oldFile, nullptr, err);
    moving = stored != kFailed || (StatusIs(changed, kStrInternal, err) && version >= 2);
  }
  bool docCopied = false;

  // Undoes the version record rename and then the copies of this call (a
  // copy is deleted only once no record names it).
  auto rollBack = [&]() {
    if (work.versionRenamed)
      ChangeVersionFileName(nullptr, work.oldVersionFile.c_str(), &changed, err, nullptr);
    if (docCopied) OamDelete(0, 0, newLoc, newFile, err);
    DeleteAll(work.copied, newLoc, err);
  };

  if (moving) {
    if (options & kUpdProShowMoves) StatusMsg(0, "Moving file: %.65s", NativeCopy(newFile).c_str());
    // A file with the old file's bytes at the new place is an interrupted
    // run's copy and is kept as this one's; any other file there stops the move.
    int copied = OamCopy(0, 0, oldLoc, oldFile, newLoc, newFile, kOamCopyStorage, err);
    if (copied == kOamCopyTaken) {
      LogMsg(err, "Error: File (%s%s) already exists in new location.", NativeCopy(newLoc).c_str(),
             NativeCopy(newFile).c_str());
      LogMsg(err, "     Document %ld not moved!", static_cast<long>(doc));
      return kFailed;
    }
    if (copied != kDone) {
      LogMsg(err, "Error: Unable to move file %s%s to %s%s", NativeCopy(oldLoc).c_str(),
             NativeCopy(oldFile).c_str(), NativeCopy(newLoc).c_str(), NativeCopy(newFile).c_str());
      LogMsg(err, "     Document %ld not moved!", static_cast<long>(doc));
      return kFailed;
    }
    docCopied = true;
    if (version >= 2) {
      int rc = locationChanged
                   ? MoveVersionFiles(changed, oldLoc, options, err, &work)
                   : ChangeVersionFileName(nullptr, newFile, &changed, err, &work);
      if (rc != kDone) {
        // MoveVersionFiles has undone its own copies and rename.
        rollBack();
        return kFailed;
      }
    }
  }

  int rc = UpdateRecord(kTabProfile, old.bytes, changed.bytes);
  if (rc != kEngOk) {
    LogMsg(err, "Error trying to update document %ld", static_cast<long>(doc));
    ReportEngError(rc, err);
    rollBack();
    return kFailed;
  }

  if (!SameText(old, changed, lp::kType) || !SameText(old, changed, lp::kApplication))
    UpdIndex(changed, kUpdIndexReevaluate, err);
  if (docCopied) {
    OamDelete(0, 0, oldLoc, oldFile, err);
    DeleteAll(work.copied, oldLoc, err);
  }
  return kDone;
}
