// EngCallOam: the engine's file operations on document files.
//
// Every destination of a copy, every deleted file, every created directory,
// every file whose information is asked and every stored file read (the
// source of a copy within storage) must lie inside the open dataset's
// storage root (qlwin/storage_root.h), reached without following a symbolic
// link out of it; the one exception are the workstation directories, for
// copies there (qlwin/workstation_dirs.h). Only the source of a copy into storage (operation 20), a
// file the caller names explicitly, may be anywhere the user can read.
//
// Deleting (operation 6) follows the commits (invariant): a file is removed
// only when no record of the dataset names it, and only once that is true
// of what is committed:
//  - a file that a record names (the current view, with the open group's
//    writes) stays; the call says so (-1/-22 with the naming document);
//  - a file this process created since the last commit (fresh_files) is
//    removed at once: no committed record can name it;
//  - otherwise, while a write group is open, the removal waits for the
//    group's commit (a crash or a rollback before it leaves the file where
//    the committed records find it) and is dropped with a rolled-back group;
//    right after the commit the file is looked up again and removed only
//    when still nobody names it (a later copy in the group may have put a
//    file there again, another document may name it);
//  - with no write group open what is committed is what is seen: removed at once.
// A removal after a commit that fails or never runs (a kill) leaves a stray
// file, which QLAdmin check lists and QLAdmin clean removes; never a record
// without its file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "qlwin/layout/file_status.h"
#include "qlwin/layout/version.h"
#include "qlwin/qlwin.h"
#include "qlwin/engine.h"
#include "qlwin/awaited_files.h"
#include "qlwin/fault.h"
#include "qlwin/file_system_sync.h"
#include "qlwin/oam_internal.h"
#include "qlwin/parked_connections.h"
#include "qlwin/storage_names.h"
#include "qlwin/storage_root.h"
#include "qlwin/storage_session.h"
#include "qlwin/store.h"
#include "qlwin/workstation_dirs.h"

namespace {

constexpr int kPathBufferSize = 140;  // the callers' path buffers (operations 1 and 2)

void FillStatus(uint8_t* out, const struct stat& st) {
  namespace fs = layout::file_status;
  std::memset(out, 0, fs::kSize);
  uint16_t mode = S_ISREG(st.st_mode) ? fs::kModeRegular : S_ISDIR(st.st_mode) ? fs::kModeDirectory : 0;
  mode = static_cast<uint16_t>(mode | (st.st_mode & 07777));
  layout::PutU16(out, fs::kDevice, static_cast<uint16_t>(st.st_dev));
  layout::PutU16(out, fs::kInode, static_cast<uint16_t>(st.st_ino));
  layout::PutU16(out, fs::kMode, mode);
  layout::PutU16(out, fs::kLinks, static_cast<uint16_t>(st.st_nlink));
  layout::PutU16(out, fs::kUser, static_cast<uint16_t>(st.st_uid));
  layout::PutU16(out, fs::kGroup, static_cast<uint16_t>(st.st_gid));
  layout::PutU16(out, fs::kRawDevice, static_cast<uint16_t>(st.st_rdev));
  layout::PutU32(out, fs::kSize32, static_cast<uint32_t>(st.st_size));
  layout::PutU32(out, fs::kAccess, static_cast<uint32_t>(st.st_atime));
  layout::PutU32(out, fs::kModified, static_cast<uint32_t>(st.st_mtime));
  layout::PutU32(out, fs::kChanged, static_cast<uint32_t>(st.st_ctime));
}

// Operations 7 and 8 (inside the root; a final symbolic link is not followed).
int FileInfo(int operation, uint32_t doc, int version, FileStatusBlock* block, int pathsGiven) {
  if (!block) return kEngInvalidParam;
  std::string path;
  if (pathsGiven && block->location) {
    path = operation == kOamDirInfo || !block->file
               ? std::string(block->location)
               : JoinStoragePath(block->location, block->file);
  } else {
    std::string loc, file;
    if (int rc = OamOwnPlace(doc, version, &loc, &file)) return rc;
    path = operation == kOamDirInfo ? loc : JoinStoragePath(loc, file);
  }
  if (path.empty()) return kEngInvalidParam;
  int rc = 0;
  const StorageRoot* root = StorageSessionRoot(&rc);
  if (!root) return rc;
  struct stat st;
  rc = root->StatStored(path, operation == kOamDirInfo, &st);
  if (rc == kStorageOutsideRoot) rc = StatWorkstationPath(path, operation == kOamDirInfo, &st);
  // A stored file of a dataset kept ready after its close (a move's
  // source), under that dataset's root: qlwin/parked_connections.h.
  if (rc == kStorageOutsideRoot && operation == kOamFileInfo) rc = StatParkedStoredFile(path, &st);
  if (rc) return rc == ENOTDIR ? ENOENT : rc;
  FillStatus(block->stat, st);
  return 0;
}

// The refusal of a delete whose file stays (named != 0): its text recorded,
// the detail -22 returned.
int Stays(int named, uint32_t who, const std::string& path) {
  std::string why = named == 1 ? "document " + std::to_string(who) + " names it."
                               : "the dataset could not tell whether a document names it.";
  StoreFail(kEngOwnText, "File " + NativePath(path.c_str()) + " stays: " + why);
  return kEngOwnText;
}

// Removes the stored file `path` unless a record names it; with check_only,
// only says whether it may go. 0, the refusal's detail, or errno.
int RemoveUnlessNamed(const StorageRoot& root, const std::string& path, bool check_only = false) {
  int fd = -1;
  std::string name;
  if (int rc = root.OpenTargetDir(path, &fd, &name)) return rc;
  DirIdentity id;
  uint32_t who = 0;
  int named = DirIdentityOfFd(fd, &id) == 0 ? StorageWhoNames(id, name, 0, &who) : -1;
  int rc = 0;
  if (named != 0)
    rc = Stays(named, who, path);
  else if (!check_only)
    // unlinkat needs a real directory descriptor; O_PATH ones are accepted.
    rc = unlinkat(fd, name.c_str(), 0) == 0 ? 0 : errno;
  close(fd);
  return rc;
}

}  // namespace

std::string FreshFileKey(int dir_fd, const std::string& name) {
  DirIdentity id;
  if (DirIdentityOfFd(dir_fd, &id) != 0) return std::string();
  return std::to_string(id.dev) + ":" + std::to_string(id.ino) + "/" + name;
}

namespace {

// Operation 6 outside the root: only the copy this process put into a
// workstation directory since the last commit (a failed insert takes it
// back); nothing else there is ever removed.
int DeleteWorkstationCopy(const std::string& path) {
  int dir = -1;
  std::string name, resolved;
  if (int rc = OpenWorkstationTarget(path, &dir, &name, &resolved)) return rc;
  int rc = kStorageOutsideRoot;
  if (TheEngine()->fresh_files.erase(FreshFileKey(dir, name)) != 0)
    rc = unlinkat(dir, name.c_str(), 0) == 0 ? 0 : errno;
  close(dir);
  return rc;
}

// Operation 6.
int DeleteFile(uint32_t doc, int version, OamPathPair* pair, int pathsGiven) {
  std::string path;
  if (pair && pathsGiven && pair->location) {
    if (!pair->file || !*pair->file) return kEngInvalidParam;
    path = JoinStoragePath(pair->location, pair->file);
  } else {
    std::string loc, file;
    if (int rc = OamOwnPlace(doc, version, &loc, &file)) return rc;
    path = JoinStoragePath(loc, file);
  }
  int rc = 0;
  const StorageRoot* root = StorageSessionRoot(&rc);
  if (!root) return rc;
  int dir = -1;
  std::string name, resolved;
  rc = root->OpenTargetDir(path, &dir, &name, &resolved);
  if (rc == kStorageOutsideRoot) return DeleteWorkstationCopy(path);
  if (rc) return rc;
  struct stat st;
  if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) rc = errno;
  else if (S_ISDIR(st.st_mode)) rc = EISDIR;
  std::string key = rc == 0 ? FreshFileKey(dir, name) : std::string();
  close(dir);
  if (rc != 0) return rc;
  Engine* e = TheEngine();
  bool fresh = !key.empty() && e->fresh_files.erase(key) != 0;
  if (fresh) return RemoveUnlessNamed(*root, path);
  if (!e->in_group) {
    // What made the file needless is committed, but maybe not yet on disk:
    // made durable first, or the file stays (a stray).
    if ((rc = RemoveUnlessNamed(*root, path, true))) return rc;
    if (MakeCommittedWorkDurable() != 0) {
      StoreClearError();
      return 0;
    }
    return RemoveUnlessNamed(*root, path);
  }
  // Named in the current view: it stays whatever the group does.
  if ((rc = RemoveUnlessNamed(*root, path, true))) return rc;
  StoreAfterCommit([path] {
    int r = 0;
    if (const StorageRoot* now = StorageSessionRoot(&r)) RemoveUnlessNamed(*now, path);
  });
  return 0;
}

// Operation 9.
int MakeDir(uint32_t doc, int version, OamPathPair* pair, int pathsGiven) {
  std::string dir;
  if (pair && pathsGiven && pair->location && *pair->location) {
    dir = pair->location;
  } else {
    std::string file;
    if (int rc = OamOwnPlace(doc, version, &dir, &file)) return rc;
    if (dir.empty()) return kEngInvalidParam;
  }
  int rc = 0;
  const StorageRoot* root = StorageSessionRoot(&rc);
  if (!root) return rc;
  rc = root->MakeDirs(dir);
  // A workstation directory is never created, but one that exists is there.
  struct stat st;
  if (rc == kStorageOutsideRoot && StatWorkstationPath(dir, true, &st) == 0) rc = 0;
  return rc;
}

// Operations 1 and 2: the document's directory into the caller's buffer. For a
// new document the directory is created, so the program can write there.
// A place handed out to a program, which reads (2) or writes (1) the file
// there with the user's rights: its directory must exist inside the storage
// root and the file, when there, be no symbolic link (and no directory),
// as for every file the engine itself reads or writes. 0 or the refusal.
int HandedOutPlace(const StorageRoot& root, const std::string& path) {
  int dir = -1;
  std::string name;
  if (int rc = root.OpenTargetDir(path, &dir, &name)) return rc;
  struct stat st;
  int rc = 0;
  if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode))
    rc = kStorageOutsideRoot;
  close(dir);
  return rc;
}

// The new document's place is recorded as awaiting its file (see
// qlwin/awaited_files.h), in the caller's write group.
int PathRequest(int operation, uint32_t doc, int version, char* buffer) {
  if (!buffer) return kEngInvalidParam;
  std::string loc, file;
  unsigned char profile[layout::profile::kSize];
  if (int rc = OamOwnPlace(doc, version, &loc, &file, &profile)) return rc;
  if (loc.empty() || loc.size() >= kPathBufferSize) return kEngInvalidParam;
  int rc = 0;
  const StorageRoot* root = StorageSessionRoot(&rc);
  if (!root) return rc;
  if (operation == kOamPathNew && (rc = root->MakeDirs(loc))) return rc;
  if (file.empty()) return kEngInvalidParam;
  if ((rc = HandedOutPlace(*root, JoinStoragePath(loc, file)))) return rc;
  if (operation == kOamPathNew) {
    int v = version != 0 ? version : layout::GetU16(profile, layout::profile::kVersionNumber);
    if ((rc = StoreWriteBegin())) return rc;
    if ((rc = StoreWriteEnd(AwaitFile(doc, v)))) return rc;
  }
  std::memcpy(buffer, loc.c_str(), loc.size() + 1);
  return 0;
}

}  // namespace

int OamResult(int rc) {
  if (rc == 0) return 0;
  if (rc == ENOENT) return StoreFail(kEngFileMissing);
  if (rc < 0) return StoreFail(rc);
  errno = rc;
  return rc;
}

int OamOwnPlace(uint32_t doc, int version, std::string* location, std::string* file,
                unsigned char (*profile)[layout::profile::kSize]) {
  namespace pr = layout::profile;
  unsigned char key[pr::kSize] = {};
  unsigned char rec[pr::kSize];
  layout::PutU32(key, pr::kDocNumber, doc);
  if (StoreGet(kTabProfile, 1, key, rec) != 0) return kEngNotFound;
  if (profile) std::memcpy(*profile, rec, pr::kSize);
  *location = layout::TextString(rec, pr::kLocation);
  int current = layout::GetU16(rec, pr::kVersionNumber);
  if (version == 0 || version == current) {
    *file = layout::TextString(rec, pr::kFile);
    return 0;
  }
  namespace vr = layout::version;
  unsigned char vkey[vr::kSize] = {};
  unsigned char vrec[vr::kSize];
  layout::PutU32(vkey, vr::kDocNumber, doc);
  layout::PutU16(vkey, vr::kVersion, static_cast<uint16_t>(version));
  if (StoreGet(kTabVersion, 1, vkey, vrec) != 0) return kEngNotFound;
  *file = layout::TextString(vrec, vr::kFile);
  return 0;
}

int EngCallOam(int operation, uint32_t doc, int version, void* params, const char* caller,
               int pathsGiven) {
  ApiCall call;
  (void)caller;  // the program's name: no operation depends on it
  int rc;
  if (FaultCheck("EngCallOam", &rc)) return rc;
  std::string per_op = "EngCallOam." + std::to_string(operation);
  if (FaultCheck(per_op.c_str(), &rc)) return rc;
  StoreClearError();
  if (!StoreIsOpen()) return StoreFail(kEngFileNotOpen);
  const bool writes = operation != kOamFileInfo && operation != kOamDirInfo &&
                      operation != kOamPathGiven;
  if (writes && StoreReadOnly()) return StoreReadOnlyRefusal();
  switch (operation) {
    case kOamCopyIn:
    case kOamCopyStorage:
      return OamCopy(operation, doc, version, params);
    case kOamDelete:
      return OamResult(DeleteFile(doc, version, static_cast<OamPathPair*>(params), pathsGiven));
    case kOamFileInfo:
    case kOamDirInfo:
      return OamResult(
          FileInfo(operation, doc, version, static_cast<FileStatusBlock*>(params), pathsGiven));
    case kOamMakeDir:
      return OamResult(MakeDir(doc, version, static_cast<OamPathPair*>(params), pathsGiven));
    case kOamPathNew:
    case kOamPathGiven:
      return OamResult(PathRequest(operation, doc, version, static_cast<char*>(params)));
    case kOamCompleteNew:
    case kOamCompleteGiven:
      return OamComplete(operation, doc, version);
    default:
      return StoreFail(kEngInvalidParam, "OAM operation " + std::to_string(operation) +
                                             " is not known");
  }
}
