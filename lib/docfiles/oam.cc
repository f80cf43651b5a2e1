// The OAM requests: each builds the engine's request block, sets the
// paths-given flag as the engine expects it and reports a failure.
#include "lib/docfiles/oam.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>

#include "lib/console/fsname.h"
#include "lib/engine/dataset.h"
#include "qlwin/layout/file_status.h"
#include "lib/profile/dates.h"
#include "lib/profile/field_table.h"
#include "lib/report/report.h"

namespace fs = layout::file_status;

namespace {

// Lets a null text be passed on to the message routines, where %s needs a real string.
const char* Text(const char* s) { return s ? s : ""; }

// Treats null and empty alike. Only OamMakeDir uses it; the other requests test the Location for
// null alone, so there an empty Location still counts as given.
bool Given(const char* s) { return s != nullptr && s[0] != '\0'; }

// A missing file, as the engine reports it for a file-information request.
bool IsMissingFile(int rc) {
  // The detail code is consulted only for the general engine error; any other return code is not
  // taken as a missing file.
  if (rc != kEngError) return false;
  int detail = EngGetLastError();
  return detail == kEngFileMissing || detail == kEngNotFound;
}

}  // namespace

// Both the OAM and the local routine end here, so their results can be compared. If the time
// cannot be converted, date and time of day keep their zero defaults while size and kind are still
// filled in.
FileInfo FileInfoFromStatus(const unsigned char* status) {
  FileInfo info;
  info.size = layout::GetU32(status, fs::kSize32);
  time_t t = static_cast<time_t>(layout::GetU32(status, fs::kModified));
  struct tm local;
  if (localtime_r(&t, &local) != nullptr) {
    // The C library counts months from 0 and years from 1900: tm_mon 2, tm_mday 5 and tm_year 99
    // become MakeDate(3, 5, 1999).
    info.date = MakeDate(local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
    info.hour = static_cast<uint16_t>(local.tm_hour);
    info.minute = static_cast<uint16_t>(local.tm_min);
    info.second = static_cast<uint16_t>(local.tm_sec);
  }
  uint16_t mode = layout::GetU16(status, fs::kMode);
  if (mode & fs::kModeRegular)
    info.kind = kFileKindRegular;
  else if (mode & fs::kModeDirectory)
    info.kind = kFileKindDirectory;
  else
    info.kind = kFileKindOther;
  return info;
}

namespace {

// True when the two files (internal Location and File, both found by the
// engine's file information) hold the same bytes.
bool SameBytes(const char* loc1, const char* file1, const char* loc2, const char* file2) {
  char a[4 * 2 * kPathSize], b[sizeof a];
  JoinDocPath(a, sizeof a, loc1, file1);
  JoinDocPath(b, sizeof b, loc2, file2);
  std::ifstream x(FileSystemName(a), std::ios::binary), y(FileSystemName(b), std::ios::binary);
  // A file that cannot be opened counts as different, so the dry run reports the destination as
  // taken instead of assuming a match.
  if (!x || !y) return false;
  char bx[8192], by[8192];
  // Compares block by block until a short read marks the end. Two equal files of 20000 bytes give
  // 8192, 8192 and 3616 and end in the third round; with exactly 8192 bytes a second round reads 0
  // bytes and ends the loop.
  for (;;) {
    x.read(bx, sizeof bx);
    y.read(by, sizeof by);
    if (x.gcount() != y.gcount()) return false;
    if (std::memcmp(bx, by, static_cast<std::size_t>(x.gcount())) != 0) return false;
    if (x.gcount() < static_cast<std::streamsize>(sizeof bx)) return true;
  }
}

// A dry run's copy copies nothing, but ends as the copy would: it fails
// (reported by the caller with the engine's error) when its source is not
// there, and finds the destination taken when a different file is there;
// one with the source's bytes is the copy an interrupted run left, which
// the real copy keeps.
int DryCopy(DocNumber doc, uint16_t version, const CopyRequest& req) {
  // Only the engine knows the source in this form, so there is no path to check and the copy is
  // assumed to succeed.
  if (req.direction == kCopyDestOnly) return kEngOk;
  FileStatusBlock block{};
  block.location = req.srcLocation;
  block.file = req.srcFile;
  int rc = EngCallOam(kOamFileInfo, doc, version, &block, nullptr, 1);
  // The engine's own code is handed back so that OamCopy can report it as for a real copy. A
  // source-only request ends here too, having no destination to look at.
  if (rc != kEngOk || req.direction != kCopyBothPaths) return rc;
  FileInfo src = FileInfoFromStatus(block.stat), dst;
  // Any answer but success, be it a missing file or a failed request, is treated as a free
  // destination.
  if (OamFileInfo(doc, version, req.dstLocation, req.dstFile, &dst, nullptr) != kDone)
    return kEngOk;
  // Kind and size are compared first, so the contents are read only for a regular file of equal
  // size.
  bool same = dst.kind == kFileKindRegular && dst.size == src.size &&
              SameBytes(req.srcLocation, req.srcFile, req.dstLocation, req.dstFile);
  return same ? kEngOk : kOamCopyTaken;
}

}  // namespace

int OamCopy(DocNumber doc, uint16_t version, const char* srcLoc, const char* srcFile,
            const char* dstLoc, const char* dstFile, int operation, Stream* err) {
  CopyRequest req{};
  // In the one-sided forms the known path always goes into the first pair of the request, even if
  // it is the destination; the direction tells the engine which side it is. The source is tested
  // first.
  if (srcLoc == nullptr) {
    req = CopyRequest{dstLoc, dstFile, nullptr, nullptr, kCopyDestOnly};
  } else if (dstLoc == nullptr) {
    req = CopyRequest{srcLoc, srcFile, nullptr, nullptr, kCopySourceOnly};
  } else {
    req = CopyRequest{srcLoc, srcFile, dstLoc, dstFile, kCopyBothPaths};
  }
  const bool both = req.direction == kCopyBothPaths;
  int rc;
  if (DryRun()) {
    rc = DryCopy(doc, version, req);
    if (rc == kOamCopyTaken) return kOamCopyTaken;
  } else {
    rc = EngCallOam(operation, doc, version, &req, nullptr, both ? 1 : 0);
  }
  if (rc == kEngOk) return kDone;
  // The engine answers EEXIST when another file holds the destination. It is turned into the
  // library's own code before any message is written, as the meaning is left to the caller.
  if (rc == EEXIST) return kOamCopyTaken;
  // NativeCopy leaves the engine's detail code for ReportEngError.
  const NativeText srcLocation = NativeCopy(Text(req.srcLocation));
  const NativeText srcName = NativeCopy(Text(req.srcFile));
  LogMsg(err, "Error calling the Copy OAM.");
  if (both) {
    LogMsg(err, "     Source file: %s%s", srcLocation.c_str(), srcName.c_str());
    // dstLoc needs no null guard here, because this branch is reached only with both locations
    // given; the file name may still be null.
    LogMsg(err, "     Dest.  file: %s%s", NativeCopy(dstLoc).c_str(),
           NativeCopy(Text(dstFile)).c_str());
  } else {
    LogMsg(err, "     Profile: %lu  Direction: %d", static_cast<unsigned long>(doc),
           static_cast<int>(req.direction));
    LogMsg(err, "     File: %s%s", srcLocation.c_str(), srcName.c_str());
  }
  ReportEngError(rc, err);
  return kFailed;
}

int OamDelete(DocNumber doc, uint16_t version, const char* loc, const char* file,
              Stream* err) {
  // A dry run reports success without asking the engine, so a file that could not be deleted goes
  // unnoticed here.
  if (DryRun()) return kDone;
  OamPathPair pair{loc, file};
  int rc = EngCallOam(kOamDelete, doc, version, &pair, nullptr, loc != nullptr ? 1 : 0);
  if (rc == kEngOk) return kDone;
  LogMsg(err, "Error deleting file %s%s using OAM.", NativeCopy(Text(loc)).c_str(),
         NativeCopy(Text(file)).c_str());
  ReportEngError(rc, err);
  return kFailed;
}

int OamFileInfo(DocNumber doc, uint16_t version, const char* loc, const char* file,
                FileInfo* out, Stream* err) {
  FileStatusBlock block{};
  block.location = loc;
  block.file = file;
  int operation = (loc != nullptr && file == nullptr) ? kOamDirInfo : kOamFileInfo;
  int rc = EngCallOam(operation, doc, version, &block, nullptr, loc != nullptr ? 1 : 0);
  if (rc == kEngOk) {
    // With a null out the call serves as a plain existence check.
    if (out != nullptr) *out = FileInfoFromStatus(block.stat);
    return kDone;
  }
  // A missing file is an ordinary answer for callers that probe a path, so it returns 200
  // silently; only other failures are reported and give 100.
  if (IsMissingFile(rc)) return kFailed;
  LogMsg(err, "Error Getting File information using OAM.");
  ReportEngError(rc, err);
  return kWarning;
}

bool OamLocationInStorage(DocNumber doc, uint16_t version, const char* loc) {
  if (loc == nullptr || loc[0] != '/') return false;
  FileStatusBlock block{};
  block.location = loc;
  int rc = EngCallOam(kOamDirInfo, doc, version, &block, nullptr, 1);
  // Only the engine's refusal of access means outside. Any other failure, such as a directory that
  // does not exist yet, still counts as inside.
  return !(rc == kEngError && EngGetLastError() == kEngNoAccess);
}

int OamMakeDir(DocNumber doc, uint16_t version, const char* loc, Stream* err) {
  if (DryRun()) return kDone;
  OamPathPair pair{loc, nullptr};
  int rc = EngCallOam(kOamMakeDir, doc, version, &pair, nullptr, Given(loc) ? 1 : 0);
  if (rc == kEngOk) return kDone;
  LogMsg(err, "Error creating directory %s using OAM.", NativeCopy(Text(loc)).c_str());
  ReportEngError(rc, err);
  return kFailed;
}

int LocalFileInfo(const char* path, FileInfo* out) {
  struct stat st;
  // stat follows symbolic links, so the result describes the link's target. Every failure of stat
  // gives 200, not only a missing path.
  if (path == nullptr || stat(FileSystemName(path), &st) != 0) return kFailed;
  if (out == nullptr) return kDone;
  // The same 30-byte block the OAM fills, so that both go through one
  // conversion.
  unsigned char status[fs::kSize] = {};
  layout::PutU16(status, fs::kDevice, static_cast<uint16_t>(st.st_dev));
  layout::PutU16(status, fs::kInode, static_cast<uint16_t>(st.st_ino));
  // Anything that is neither a regular file nor a directory gets no type bit and therefore becomes
  // kFileKindOther.
  uint16_t mode = S_ISREG(st.st_mode) ? fs::kModeRegular
                  : S_ISDIR(st.st_mode) ? fs::kModeDirectory
                                        : 0;
  // The permission bits are added below the type bit: a regular file with mode 0644 gives 0x8000 |
  // 0x01A4 = 0x81A4. The conversion looks only at the type bits.
  layout::PutU16(status, fs::kMode, static_cast<uint16_t>(mode | (st.st_mode & 0777)));
  layout::PutU16(status, fs::kLinks, static_cast<uint16_t>(st.st_nlink));
  layout::PutU16(status, fs::kUser, static_cast<uint16_t>(st.st_uid));
  layout::PutU16(status, fs::kGroup, static_cast<uint16_t>(st.st_gid));
  layout::PutU16(status, fs::kRawDevice, static_cast<uint16_t>(st.st_rdev));
  layout::PutU32(status, fs::kSize32, static_cast<uint32_t>(st.st_size));
  layout::PutU32(status, fs::kAccess, static_cast<uint32_t>(st.st_atime));
  layout::PutU32(status, fs::kModified, static_cast<uint32_t>(st.st_mtime));
  layout::PutU32(status, fs::kChanged, static_cast<uint32_t>(st.st_ctime));
  *out = FileInfoFromStatus(status);
  return kDone;
}
