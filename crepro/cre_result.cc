/*
 * Stores the document that will receive the launched program's output and records the request for
 * its path in the same engine batch. StoreNewDocument opens the batch, branches on /ver, asks for
 * the path using the number, version and file name left in run.result, then commits. Both branches
 * must therefore leave run.result filled. The version branch runs from AddVersionToTarget through
 * AddNewVer, which checks whether a version is allowed, to WriteNewVersion, which writes. Routines
 * that end the run rely on the exit handler to roll the batch back.
 */
#include "crepro/cre_result.h"

#include <cstring>
#include <string>

#include "crepro/cre_documents.h"
#include "lib/console/console.h"
#include "lib/docfiles/ins_pro.h"
#include "lib/engine/dataset.h"
#include "lib/profile/profile.h"
#include "qlwin/layout/control.h"
#include "qlwin/layout/doctype.h"
#include "qlwin/qlwin.h"
#include "qlwin/qlwin_admin.h"

namespace lp = layout::profile;
namespace lv = layout::version;

namespace {

constexpr int kStrVersionsOff = 3631;     // the versions flag that means "no"
constexpr int kStrWordExternal = 3702;    // "External"
constexpr int kStrWordArchived = 3703;    // "Archived"
constexpr std::size_t kCustomCopied = 10;  // bytes of each custom field taken over

bool FailedWith(int detail) { return EngGetLastError() == detail; }

// The document's first version record into rec: 1 found, 0 the document has
// none, or the failed call's result (a read that failed otherwise than by
// finding nothing).
int FirstVersion(DocNumber doc, VersionRecord& rec) {
  rec = VersionKey(doc, 1);
  int rc = EngGetEqual(kVersionTable, kVersionKeyDocVersion, rec.bytes);
  if (rc != kEngOk) {
    if (!FailedWith(kEngNotFound)) return rc;
    // Record 1 may be missing while later ones exist, so the next higher key is taken. With
    // records 3 and 4 only, this finds 3; if it lands on another document's record, the number
    // comparison below gives 0.
    rc = EngGetGreater(kVersionTable, rec.bytes);
    if (rc != kEngOk) return FailedWith(kEngNoNext) ? 0 : rc;
  }
  return VersionDocNumber(rec) == doc ? 1 : 0;
}

// Counts the document's version records; *last gets the highest version
// number. 0, or the failed call's result.
int CountVersions(DocNumber doc, int* count, uint16_t* last) {
  *count = 0;
  VersionRecord rec;
  int rc = FirstVersion(doc, rec);
  if (rc < 0) return rc;
  // Walks the key order from where FirstVersion left off until the document number changes or the
  // table ends. Records 1, 2 and 4 give a count of 3 and a last of 4; with no record *last stays
  // untouched.
  while (rc == 1) {
    ++*count;
    *last = VersionNumberOf(rec);
    int next = EngGetNext(kVersionTable, kVersionKeyDocVersion, rec.bytes);
    if (next != kEngOk) return FailedWith(kEngNoNext) ? 0 : next;
    rc = VersionDocNumber(rec) == doc ? 1 : 0;
  }
  return 0;
}

void Report(Stream* log, const char* text, int rc) {
  LogMsg(log, "%s", text);
  ReportEngError(rc, log);
}

}  // namespace

void MakeNewPro(CreRun& run) {
  const CreSettings& s = g_cre;
  const ProfileRecord& first = run.first.profile;
  ProfileRecord& np = run.result;
  if (InitPro(np, nullptr, g_program.user, 0, StdOut) == kFailed) {
    PrintMsg("Error in call to InitPro\n");
    ExitProgram(kExitUsage);
  }
  layout::PutText(np.bytes, lp::kRevisor, g_program.user);
  layout::PutText(np.bytes, lp::kType, s.type);
  layout::PutText(np.bytes, lp::kApplication, s.app);
  layout::PutText(np.bytes, lp::kAuthor, s.auth[0] != '\0' ? s.auth : g_program.user);
  layout::PutText(np.bytes, lp::kSecurity,
                  s.sec[0] != '\0' ? s.sec : ProfileText(first, lp::kSecurity));
  std::string title = MakeTitle(s.name, run.first, run.hasSecond ? &run.second : nullptr);
  layout::PutText(np.bytes, lp::kName, title.c_str());
  if (g_program.debug) PrintMsg("Title for doc.3: %s\n", NativeCopy(ProfileText(np, lp::kName)).c_str());
  layout::PutU32(np.bytes, lp::kDateRevised, TodayDate());
  layout::PutText(np.bytes, lp::kEnvironment, ProfileText(first, lp::kEnvironment));
  // Ten bytes are copied and a terminator set at index 10, so each custom field must be at least
  // 11 bytes wide; a longer value is cut.
  for (int n = 1; n <= lp::kCustomCount; ++n) {
    char* to = layout::FieldPtr(np.bytes, lp::Custom(n));
    std::memcpy(to, layout::FieldPtr(first.bytes, lp::Custom(n)), kCustomCopied);
    to[kCustomCopied] = '\0';
  }
  if (g_program.debug) PrintMsg("Done filling in fields.\n");
  if (InsPro(np, nullptr, nullptr, 0, StdOut) == kFailed) {
    PrintMsg("Error: Can't insert the new third document.\n");
    ExitProgram(kExitUsage);
  }
}

void AddVersionToTarget(CreRun& run) {
  uint32_t target = 0;
  if (!ParseNumber(g_cre.ver, UINT32_MAX, &target)) {
    PrintMsg("Invalid document number (%s).\n", g_cre.ver);
    UsageError();
  }
  ProfileRecord& p = run.result;
  // The buffer is both key and result, so it is cleared and given the number again for every read.
  // The second read, after AddNewVer, fetches the raised version number and new file name that
  // StoreNewDocument needs for the path request.
  auto read = [&]() {
    std::memset(p.bytes, 0, sizeof p.bytes);
    SetProfileDocNumber(p, target);
    return EngGetEqual(kTabProfile, 1, p.bytes);
  };
  int rc = read();
  if (rc != kEngOk) {
    PrintMsg("\nError %d trying to find document %lu specified on the /VER switch.\n ",
             rc == kEngError ? EngGetLastError() : rc, static_cast<unsigned long>(target));
    ReportEngError(rc, StdOut);
    PressAKey(0);
    UsageError();
  }
  std::string title = MakeTitle(g_cre.name, run.first, run.hasSecond ? &run.second : nullptr);
  // The re-read runs only after a successful addition. If AddNewVer fails, rc still holds kEngOk
  // from the first read, so the engine error is printed here only for a failed re-read.
  if (AddNewVer(target, g_program.user, title.c_str(), StdOut) != kDone ||
      (rc = read()) != kEngOk) {
    if (rc != kEngOk) ReportEngError(rc, StdOut);
    PrintMsg("\nUnable to add another version to document %lu.\n",
             static_cast<unsigned long>(target));
    ExitProgram(kExitCreRefused);
  }
  // Set only once the version is in; CreRunArgs picks its message by it.
  run.target = target;
}

// Any version record satisfies the check, not just number 1: a document holding only version 3 is
// left alone. A failed lookup skips the insert and falls through to the report with the lookup's
// own result.
int AddVer1(const ProfileRecord& profile, Stream* log) {
  DocNumber doc = ProfileDocNumber(profile);
  VersionRecord rec;
  int found = FirstVersion(doc, rec);
  if (found == 1) return kDone;
  int rc = found;
  if (found == 0) {
    // FirstVersion may have left another document's record here, so the key is built afresh.
    rec = VersionKey(doc, 1);
    SetVersionFileName(rec, ProfileText(profile, lp::kFile));
    layout::PutU32(rec.bytes, lv::kDate, layout::GetU32(profile.bytes, lp::kDateCreated));
    char original[] = "ORIGINAL";
    ConvertText(kToInternal, original, sizeof original);
    layout::PutText(rec.bytes, lv::kDescription, original);
    layout::PutText(rec.bytes, lv::kUser, ProfileText(profile, lp::kCreator));
    rc = EngInsert(kVersionTable, rec.bytes);
    if (rc == kEngOk) return kDone;
  }
  if (log != nullptr) {
    FilePrintf(log, "Error adding version record 1.\n");
    ReportEngError(rc, log);
  }
  return kFailed;
}

namespace {

// AddNewVer's writes: version 1, the new version record, the profile. 0, or
// 200 with the reason on log.
int WriteNewVersion(const ProfileRecord& asRead, const char* user, const char* title,
                    uint8_t maximum, Stream* log) {
  DocNumber doc = ProfileDocNumber(asRead);
  if (AddVer1(asRead, log) != kDone) {
    LogMsg(log, "There were errors adding version one with AddVer1().");
    return kFailed;
  }
  int count = 0;
  uint16_t last = 0;
  if (int rc = CountVersions(doc, &count, &last)) {
    Report(log, "Error reading version records.", rc);
    return kFailed;
  }
  // AddVer1 has run, so count is at least 1 and a maximum of 0 or 1 refuses. With a maximum of 3,
  // two records let a third in and three refuse.
  if (maximum <= count) {
    LogMsg(log, "The maximum number of versions has been reached.");
    return kFailed;
  }
  // The latest version record serves as the base of the new one: fields not overwritten below
  // carry over from it.
  VersionRecord rec = VersionKey(doc, last);
  if (int rc = EngGetEqual(kVersionTable, kVersionKeyDocVersion, rec.bytes)) {
    Report(log, "Error reading version records.", rc);
    return kFailed;
  }
  // Changes go into a copy because QL_update is given both the record as read and the changed one.
  ProfileRecord changed = asRead;
  // The number follows the profile's current version, not the highest record found: a profile at 4
  // gives 5. It must be set before EngBuildDocPath, which works on the changed record.
  uint16_t version = static_cast<uint16_t>(CurrentVersion(asRead) + 1);
  layout::PutU16(changed.bytes, lp::kVersionNumber, version);
  if (int rc = EngBuildDocPath(changed.bytes)) {
    LogMsg(log, "Unable to build path for document %lu.", static_cast<unsigned long>(doc));
    ReportEngError(rc, log);
    return kFailed;
  }
  // The new version's file lies in the document's directory.
  layout::PutText(changed.bytes, lp::kLocation, ProfileText(asRead, lp::kLocation));

  layout::PutU16(rec.bytes, lv::kVersion, version);
  SetVersionFileName(rec, ProfileText(changed, lp::kFile));
  layout::PutText(rec.bytes, lv::kUser, user);
  layout::PutU32(rec.bytes, lv::kDate, TodayDate());
  layout::PutText(rec.bytes, lv::kDescription, title);
  if (int rc = EngInsert(kVersionTable, rec.bytes)) {
    LogMsg(log, "Unable to insert version record (%u for doc. %lu).", version,
           static_cast<unsigned long>(doc));
    ReportEngError(rc, log);
    return kFailed;
  }
  if (int rc = QL_update(kTabProfile, asRead.bytes, changed.bytes)) {
    LogMsg(log, "Unable to update profile record (%lu).", static_cast<unsigned long>(doc));
    ReportEngError(rc, log);
    return kFailed;
  }
  return kDone;
}

}  // namespace

int AddNewVer(DocNumber target, const char* user, const char* title, Stream* log) {
  unsigned char control[kControlSize];
  if (int rc = EngReadControl(control)) {
    Report(log, "Could not obtain control file information.", rc);
    return kFailed;
  }
  char flag[layout::control::kVersionsFlag.width];
  layout::GetText(control, layout::control::kVersionsFlag, flag, sizeof flag);
  // Adds no message of its own here; AddVersionToTarget still reports that no version could be
  // added.
  if (StrIs(kStrVersionsOff, 0, flag, 0, nullptr, log)) return kFailed;

  ProfileRecord asRead = {};
  SetProfileDocNumber(asRead, target);
  if (int rc = EngGetEqual(kTabProfile, 1, asRead.bytes)) {
    Report(log, "Unable to locate document number.", rc);
    return kFailed;
  }
  const char* status = ProfileText(asRead, lp::kStatus);
  int word = StrIs(kStrArchived, 0, status, 0, nullptr, log)   ? kStrWordArchived
             : StrIs(kStrExternal, 0, status, 0, nullptr, log) ? kStrWordExternal
                                                               : 0;
  if (word != 0) {
    char text[kStrMax];
    GetStr(word, kStrNative, text, sizeof text, nullptr, log);
    LogMsg(log, "Can't add a new version to a document which is %s.", text);
    return kFailed;
  }

  unsigned char type[layout::doctype::kSize] = {};
  layout::PutText(type, layout::doctype::kCode, ProfileText(asRead, lp::kType));
  uint8_t maximum = 1;
  // An unreadable type does not stop the routine: the maximum stays 1, and since WriteNewVersion
  // first makes sure one record exists, its limit check then refuses the addition.
  if (int rc = EngGetEqual(kTabDocType, 1, type)) {
    LogMsg(log, "Invalid document type (%s).", NativeCopy(ProfileText(asRead, lp::kType)).c_str());
    ReportEngError(rc, log);
    LogMsg(log, "Maximum number of versions is assumed to be 1.");
  } else {
    maximum = layout::GetU8(type, layout::doctype::kMaxVersions);
  }

  return WriteNewVersion(asRead, user, title, maximum, log);
}

namespace {

// True from a successful EngBeginBatch until the commit succeeds or the rollback begins, so the
// handler acts only on an open batch.
bool g_inTransaction = false;

// Every failure inside the transaction ends the run (so does a signal): the
// transaction is rolled back first, as the program's decision, before the
// exit step closes the dataset.
void RollBackOnExit(void*) {
  if (!g_inTransaction) return;
  g_inTransaction = false;
  RollBackBatch();
}

}  // namespace

void StoreNewDocument(CreRun& run) {
  const bool version = g_cre.ver[0] != '\0';
  static bool registered = false;
  // Registered once and before the batch opens, so an exit at any later point finds the handler in
  // place.
  if (!registered) AddExitHandler(RollBackOnExit, nullptr);
  registered = true;
  if (int rc = EngBeginBatch()) {
    if (version)
      PrintMsg("\nUnable to add another version to document %s.\n", g_cre.ver);
    else
      PrintMsg("Error: Can't insert the new third document.\n");
    ReportEngError(rc, StdOut);
    ExitProgram(version ? kExitCreRefused : kExitUsage);
  }
  g_inTransaction = true;
  if (version)
    AddVersionToTarget(run);
  else
    MakeNewPro(run);
  // Must stay between the writes and the commit: it needs the number and file name they put in
  // run.result, and a failure here must undo the new document as well.
  GetDocPath(run, kSlotNew, ProfileDocNumber(run.result), CurrentVersion(run.result),
             ProfileText(run.result, lp::kFile), kOamPathNew);
  int rc = EngEndBatch(1);
  if (rc == kEngOk) g_inTransaction = false;  // a failed one is rolled back at the exit
  if (rc != kEngOk) {
    DocNumber doc = ProfileDocNumber(run.result);
    if (version) {
      LogMsg(StdOut, "Unable to update profile record (%lu).", static_cast<unsigned long>(doc));
      ReportEngError(rc, StdOut);
      PrintMsg("\nUnable to add another version to document %lu.\n",
               static_cast<unsigned long>(doc));
    } else {
      PrintMsg("Error: Can't insert the new third document.\n");
      ReportEngError(rc, StdOut);
    }
    ExitProgram(version ? kExitCreRefused : kExitUsage);
  }
}
