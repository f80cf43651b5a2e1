// OAM operations 20 (a file from outside into storage) and 22 (within the
// storage, or from another dataset's storage). Both copy the same way
// (qlwin/storage_copy.h), never over another file (an identical one is
// adopted); the destination must lie inside the storage root or be a
// workstation directory (qlwin/workstation_dirs.h). The source of 20 is a
// file the caller names (internal, as every text it gives the engine; opened
// by its native name) and may be anywhere readable; the source of 22, and
// the document's own file of direction -1, is a stored file, read only from
// inside the root without following a symbolic link out of it; 22 with both
// pairs given may also read a stored file of a dataset the process keeps
// ready after its close, inside that dataset's root.
//
// CopyRequest forms (the pair given first sits in srcLocation/srcFile):
//   direction  0  srcLocation+srcFile -> dstLocation+dstFile
//   direction  1  srcLocation+srcFile -> the document's own place (doc, version)
//   direction -1  the document's own file (doc, version) -> srcLocation+srcFile
//                 (the one pair given is the destination)
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "qlwin/engine.h"
#include "qlwin/qlwin.h"
#include "qlwin/fault.h"
#include "qlwin/oam_internal.h"
#include "qlwin/parked_connections.h"
#include "qlwin/storage_copy.h"
#include "qlwin/storage_root.h"
#include "qlwin/storage_session.h"
#include "qlwin/store.h"
#include "qlwin/workstation_dirs.h"

int OamCopy(int operation, uint32_t doc, int version, void* params) {
  auto* req = static_cast<CopyRequest*>(params);
  if (!req) return StoreFail(kEngInvalidParam);
  std::string source, dest;
  auto own = [&](std::string* out) {
    std::string loc, file;
    if (int rc = OamOwnPlace(doc, version, &loc, &file)) return rc;
    if (loc.empty() || file.empty()) return kEngInvalidParam;
    *out = JoinStoragePath(loc, file);
    return 0;
  };
  switch (req->direction) {
    case 0:
      if (!req->srcLocation || !req->srcFile || !req->dstLocation || !req->dstFile)
        return StoreFail(kEngInvalidParam);
      source = JoinStoragePath(req->srcLocation, req->srcFile);
      dest = JoinStoragePath(req->dstLocation, req->dstFile);
      break;
    case 1:
      if (!req->srcLocation || !req->srcFile) return StoreFail(kEngInvalidParam);
      source = JoinStoragePath(req->srcLocation, req->srcFile);
      if (int rc = own(&dest)) return OamResult(rc);
      break;
    case -1:
      if (!req->srcLocation || !req->srcFile) return StoreFail(kEngInvalidParam);
      dest = JoinStoragePath(req->srcLocation, req->srcFile);
      if (int rc = own(&source)) return OamResult(rc);
      break;
    default:
      return StoreFail(kEngInvalidParam,
                       "copy direction " + std::to_string(req->direction) + " is not known");
  }
  if (source.empty()) return StoreFail(kEngInvalidParam);

  int rc = 0;
  const StorageRoot* root = StorageSessionRoot(&rc);
  if (!root) return OamResult(rc);
  const bool stored_source = operation == kOamCopyStorage || req->direction == -1;
  int in = -1;
  if (stored_source) {
    rc = root->OpenStoredFile(source, &in);
    // 22 between storages: a stored file of a dataset this process has
    // open ready (qlwin/parked_connections.h), under the same rule.
    if (rc == kStorageOutsideRoot && operation == kOamCopyStorage && req->direction == 0)
      rc = OpenParkedStoredFile(source, &in);
    if (rc) return OamResult(rc);
  } else {
    in = open(NativePath(source.c_str()).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) return OamResult(errno);
  }
  int dir = -1;
  std::string name, resolved;
  rc = root->OpenTargetDir(dest, &dir, &name, &resolved);
  if (rc == kStorageOutsideRoot) rc = OpenWorkstationTarget(dest, &dir, &name, &resolved);
  if (rc) {
    close(in);
    return OamResult(rc);
  }

  StorageCopyOptions options;
  options.sync_file = options.sync_dir = StorageDurableFiles();
  // A failure injected here hits a copy whose data is written but not yet in
  // place: the case that must leave nothing behind.
  int injected = 0;
  options.before_rename = [&injected] {
    int r;
    if (FaultCheck("OamCopyData", &r)) {
      injected = r;
      return EIO;
    }
    return 0;
  };
  CopyOutcome outcome = CopyOutcome::kAdopted;
  rc = CopyFileInto(in, dir, name, options, &outcome);
  close(in);
  // A file this copy created is named by nothing committed until the next
  // commit: removing it again before then is safe (qlwin/oam.cc).
  if (rc == 0 && outcome == CopyOutcome::kWritten) {
    std::string key = FreshFileKey(dir, name);
    if (!key.empty()) TheEngine()->fresh_files.insert(key);
  }
  close(dir);
  if (injected != 0) return injected;
  return OamResult(rc);
}
