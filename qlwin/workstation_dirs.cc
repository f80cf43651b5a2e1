/*
 * Decides whether a path lies directly in a workstation directory by comparing resolved paths, so
 * links and ".." in the spelling do not matter. The caller's directory and the one in each record
 * are both opened and resolved through their descriptors. A file is then reached through the
 * descriptor that was checked, not by walking its path again.
 */
#include "qlwin/workstation_dirs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "qlwin/layout/workstation.h"
#include "qlwin/storage_root.h"
#include "qlwin/storage_session.h"
#include "qlwin/store.h"

namespace {

// The resolved path of the directory `dir`, or "" when it cannot be opened.
std::string ResolvedDir(const std::string& dir) {
  int fd = open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::string();
  std::string resolved;
  if (ResolvedPathOfFd(fd, &resolved) != 0) resolved.clear();
  close(fd);
  return resolved;
}

}  // namespace

int OpenWorkstationTarget(const std::string& path, int* dir_fd, std::string* name,
                          std::string* resolved) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return kStorageOutsideRoot;
  std::string base = path.substr(slash + 1);
  // "/ws/101.1" splits into "/ws/" and "101.1"; "/ws/" leaves an empty name and is refused here.
  if (base.empty() || base == "." || base == "..") return kStorageBadPath;
  int fd = open(path.substr(0, slash + 1).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? kStorageOutsideRoot : errno;
  int rc = ResolvedPathOfFd(fd, resolved);
  // *dir_fd and *name are set only on success, but *resolved may be filled even when the directory
  // is refused.
  if (rc == 0 && !IsWorkstationDir(*resolved)) rc = kStorageOutsideRoot;
  if (rc != 0) {
    close(fd);
    return rc;
  }
  *dir_fd = fd;
  *name = std::move(base);
  return 0;
}

bool IsWorkstationDir(const std::string& resolved_dir) {
  // ResolvedDir gives "" for a recorded directory that cannot be opened; without this test an
  // empty argument would match it.
  if (resolved_dir.empty()) return false;
  // The table is small and asked only for a place outside the root: it is
  // read each time, so a workstation added meanwhile counts at once.
  Sql st("SELECT rec FROM workstations");
  bool found = false;
  while (!found && st.Step("workstations") == kStoreRow) {
    std::string_view rec = st.Bytes(0);
    if (rec.size() != layout::workstation::kSize) continue;
    std::string dir = layout::TextString(reinterpret_cast<const unsigned char*>(rec.data()),
                                         layout::workstation::kDirectory);
    // A relative directory would resolve against the process's current directory, so it never
    // counts.
    if (!dir.empty() && dir[0] == '/') found = ResolvedDir(dir) == resolved_dir;
  }
  return found;
}

int StatWorkstationPath(const std::string& path, bool directory, struct stat* st) {
  if (directory) {
    std::string resolved = ResolvedDir(path);
    if (resolved.empty() || !IsWorkstationDir(resolved)) return kStorageOutsideRoot;
    return stat(resolved.c_str(), st) == 0 ? 0 : errno;
  }
  int dir = -1;
  std::string name, resolved;
  if (int rc = OpenWorkstationTarget(path, &dir, &name, &resolved)) return rc;
  // errno is taken before close(), which could change it.
  int rc = fstatat(dir, name.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
  close(dir);
  return rc;
}
