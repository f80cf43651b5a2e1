// InitPro and InsPro: new documents in the open dataset.
//
// InsPro's order keeps the dataset whole: the file is copied into storage
// before the profile is inserted, and the copy is deleted again when the
// insert fails, so no profile ever points at a missing file and no stored
// file is left without its profile. The original is deleted only once the
// insert is committed (the OAM, or RemoveLocalFileAfterCommit for a local
// original, waits for the engine's commit), so a crash or a failed commit
// never takes both the new profile and the original.
#include "lib/docfiles/ins_pro.h"

#include <cstdio>
#include <cstring>

#include "lib/docfiles/oam.h"
#include "lib/docfiles/upd_index.h"
#include "lib/engine/dataset.h"
#include "qlwin/layout/control.h"
#include "qlwin/layout/profile.h"
#include "qlwin/layout/screen.h"
#include "qlwin/qlwin.h"
#include "lib/profile/dates.h"
#include "lib/profile/field_table.h"
#include "lib/profile/profile_record.h"
#include "lib/profile/validate.h"
#include "lib/report/report.h"

namespace lp = layout::profile;

namespace {

constexpr int kStrDefaultSecurity = 3647;
constexpr int kStrDefaultEnvironment = 3654;

// First letter of a string of the strings file (internal), as a one-letter
// text.
void PutLetter(ProfileRecord& p, layout::Field f, int number, Stream* err) {
  char text[kStrMax];
  GetStr(number, 0, text, sizeof text, nullptr, err);
  char letter[2] = {text[0], '\0'};
  layout::PutText(p.bytes, f, letter);
}

void PutString(ProfileRecord& p, layout::Field f, int number, Stream* err) {
  char text[kStrMax];
  GetStr(number, 0, text, sizeof text, nullptr, err);
  layout::PutText(p.bytes, f, text);  // cut to the field's width - 1
}

// The dataset code of the control record (8 characters).
void PutHomeDS(ProfileRecord& p, const unsigned char* control) {
  char code[layout::control::kDatasetCode.width];
  layout::GetText(control, layout::control::kDatasetCode, code, sizeof code);
  layout::PutText(p.bytes, lp::kHomeDS, code);
}

}  // namespace

int InitPro(ProfileRecord& profile, const unsigned char* control, const char* creator,
            unsigned flags, Stream* err) {
  int result = kDone;
  const char* code = creator != nullptr ? creator : "";
  if (CheckUserCode(code, err) != kCheckValid) {
    LogMsg(err, "Creator user (%s) was invalid.  Could not initialize profile.",
           NativeCopy(code).c_str());
    result = kWarning;
  }

  std::memset(profile.bytes, 0, sizeof profile.bytes);
  unsigned char screen[layout::screen::kSize];
  if (FindUserScreen(code, screen, err) != kDone) {
    result = kWarning;
  } else {
    std::memcpy(profile.bytes, screen + layout::screen::kDefaultProfile.offset,
                sizeof profile.bytes);
  }

  char creatorCode[lp::kCreator.width] = {};
  std::memcpy(creatorCode, code, strnlen(code, lp::kCreator.width - 1));
  EngNormalizeKey(creatorCode);
  layout::PutText(profile.bytes, lp::kCreator, creatorCode);
  layout::PutU32(profile.bytes, lp::kDateCreated, TodayDate());
  PutString(profile, lp::kSecurity, kStrDefaultSecurity, err);
  PutLetter(profile, lp::kInUse, kStrNotInUse, err);
  PutLetter(profile, lp::kStatus, kStrInternal, err);
  PutLetter(profile, lp::kReservedLetter, kStrNotInUse, err);
  if (layout::TextLen(profile.bytes, lp::kEnvironment) == 0)
    PutString(profile, lp::kEnvironment, kStrDefaultEnvironment, err);
  PutHomeDS(profile, control != nullptr ? control : ReadControl());
  layout::PutU16(profile.bytes, lp::kVersionNumber, 1);

  // A screen's default profile never lends its numbers to a new document.
  uint32_t number = 0;
  if (!(flags & kInitProNoDocNumber)) {
    int rc = EngNewDocNumber(&number);
    if (rc != kEngOk) {
      LogMsg(err, "Error getting new document number.");
      ReportEngError(rc, err);
      number = 0;
      result = kFailed;
    }
  }
  layout::PutU32(profile.bytes, lp::kDocNumber, number);
  layout::PutU32(profile.bytes, lp::kHomeDocNumber, number);
  return result;
}

int InsPro(ProfileRecord& profile, const char* source, const char* comment, unsigned flags,
           Stream* err) {
  // 1. The fixed fields of a new record.
  layout::PutU32(profile.bytes, lp::kIndexQueueDate, 0);
  std::memset(profile.bytes + lp::kReserved537.offset, 0, lp::kReserved537.width);
  if (!(flags & kInsProKeepVersion)) layout::PutU16(profile.bytes, lp::kVersionNumber, 1);
  PutLetter(profile, lp::kReservedLetter, kStrNotInUse, err);
  if (!(flags & kInsProKeepInUse)) PutLetter(profile, lp::kInUse, kStrNotInUse, err);
  if (ProfileDocNumber(profile) == 0) {
    int rc = EngNewDocNumber(profile.bytes + lp::kDocNumber.offset);
    if (rc != kEngOk) {
      LogMsg(err, "Error getting a new document number.  Profile not added.");
      ReportEngError(rc, err);
      return kFailed;
    }
  }
  const DocNumber doc = ProfileDocNumber(profile);
  PutLetter(profile, lp::kCommentFlag, kStrNotInUse, err);
  std::memset(profile.bytes + lp::kReserved567.offset, 0, lp::kReserved567.width);
  if (layout::TextLen(profile.bytes, lp::kHomeDS) == 0) {
    PutHomeDS(profile, ReadControl());
    layout::PutU32(profile.bytes, lp::kHomeDocNumber, doc);
  } else if (layout::GetU32(profile.bytes, lp::kHomeDocNumber) == 0) {
    layout::PutU32(profile.bytes, lp::kHomeDocNumber, doc);
  }

  // 2. The file into storage.
  const bool hasSource = source != nullptr && source[0] != '\0';
  const char* location = layout::FieldPtr(profile.bytes, lp::kLocation);
  const char* file = layout::FieldPtr(profile.bytes, lp::kFile);
  char sourceDir[kPathSize] = "", sourceName[kPathSize] = "";
  bool copied = false;
  char external[kStrMax];
  GetStr(kStrExternal, 0, external, sizeof external, nullptr, err);
  if (layout::GetU8(profile.bytes, lp::kStatus) != static_cast<uint8_t>(external[0])) {
    const uint16_t version = layout::GetU16(profile.bytes, lp::kVersionNumber);
    if (!(flags & kInsProKeepPath)) {
      int rc = EngBuildDocPath(profile.bytes);
      if (rc != kEngOk) {
        LogMsg(err, "Error building the path and file for document #%lu.",
               static_cast<unsigned long>(doc));
        ReportEngError(rc, err);
        return kFailed;
      }
    }
    if (OamMakeDir(doc, version, location, err) != kDone) {
      LogMsg(err, "Error creating directory for document %lu.  File %s not inserted.",
             static_cast<unsigned long>(doc), NativeCopy(hasSource ? source : "").c_str());
      return kFailed;
    }
    if (hasSource) {
      PathDir(sourceDir, sizeof sourceDir, source);
      PathName(sourceName, sizeof sourceName, source);
      int op = (flags & kInsProSourceInStorage) ? kOamCopyStorage : kOamCopyIn;
      // The OAM never copies over a file: one with exactly the source's
      // bytes is an interrupted run's copy of this document and is taken as
      // this copy (a rerun finishes the job); any other file there belongs
      // to someone else, and the document is not added.
      int rc = OamCopy(doc, version, sourceDir, sourceName, location, file, op, err);
      if (rc == kOamCopyTaken) {
        LogMsg(err, "Error: File (%s%s) already exists in new location.",
               NativeCopy(location).c_str(), NativeCopy(file).c_str());
        LogMsg(err, "Error trying to insert document %lu into the dataset.",
               static_cast<unsigned long>(doc));
        return kFailed;
      }
      if (rc != kDone) return kFailed;
      copied = true;
    }
  }

  // 3. The record.
  int rc = EngInsert(kTabProfile, profile.bytes);
  if (rc != kEngOk) {
    LogMsg(err, "Error trying to insert document %lu into the dataset.",
           static_cast<unsigned long>(doc));
    ReportEngError(rc, err);
    if (copied) OamDelete(0, 0, location, file, err);
    return kFailed;
  }

  // 4. The original goes, the new document is queued for indexing.
  if (copied) {
    if (flags & kInsProDeleteSource) {
      if (flags & kInsProSourceInStorage) {
        OamDelete(0, 0, sourceDir, sourceName, err);
      } else {
        char native[kPathSize * 3];
        std::snprintf(native, sizeof native, "%s", source);
        ConvertText(kToNative, native, sizeof native);
        RemoveLocalFileAfterCommit(native);
      }
    }
    UpdIndex(profile, kUpdIndexNew, err);
  }

  // 5. The comment, once the record exists.
  if (comment != nullptr && comment[0] != '\0') {
    char lock[1];
    if (GetProfileComment(doc, 1, lock, sizeof lock, err) != kDone) {
      LogMsg(err, "Error marking comment for profile %lu in use.", static_cast<unsigned long>(doc));
      return kWarning;
    }
    rc = EngAddComment(doc, comment);
    if (rc != kEngOk) {
      LogMsg(err, "Error adding comment for profile %lu.", static_cast<unsigned long>(doc));
      ReportEngError(rc, err);
      return kWarning;
    }
    if (flags & kInsProReadBack) {
      // Read into a copy: a failed read zero-fills its buffer, and the
      // caller must keep the stored record (and its number) all the same.
      ProfileRecord readBack;
      if (ReadProfile(doc, readBack.bytes, err) != kDone) return kWarning;
      profile = readBack;
    }
  }
  return kDone;
}
