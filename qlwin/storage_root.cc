/*
 * Confines access to stored files to one directory tree. A path's directory is first opened by the
 * kernel relative to the root's descriptor; where that gives no verdict, it is opened normally and
 * the path behind the descriptor is compared with the resolved root. OpenTargetDir hands back the
 * judged directory descriptor with the last name, and file opens and stats then work relative to
 * it, so the directory path is not looked up a second time. Until Open has succeeded, these
 * look-ups answer kStorageOutsideRoot.
 */
#include "qlwin/storage_root.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

// Adds a slash only between two non-empty parts that lack one: "a/b" and "c.doc" give "a/b/c.doc",
// while an empty location gives just "c.doc".
std::string JoinStoragePath(std::string_view location, std::string_view file) {
  std::string p(location);
  if (!p.empty() && p.back() != '/' && !file.empty()) p += '/';
  p += file;
  return p;
}

// Asks the kernel where an open descriptor really lies, with symbolic links and ".." already
// resolved, which is the form Contains needs.
int ResolvedPathOfFd(int fd, std::string* out) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char buf[PATH_MAX];
  // readlink writes no terminator, so one byte is held back for it.
  ssize_t n = readlink(link, buf, sizeof buf - 1);
  if (n < 0) return errno;
  buf[n] = '\0';
  *out = buf;
  return 0;
}

StorageRoot::~StorageRoot() {
  if (fd_ >= 0) close(fd_);
}

StorageRoot::StorageRoot(StorageRoot&& other) noexcept
    : real_(std::move(other.real_)), given_(std::move(other.given_)), fd_(other.fd_) {
  // Ownership of the descriptor has moved; a second owner would close it twice. Clearing real_
  // makes the moved-from object refuse paths, as a moved-from string has no guaranteed content.
  other.fd_ = -1;
  other.real_.clear();
}

StorageRoot& StorageRoot::operator=(StorageRoot&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    real_ = std::move(other.real_);
    given_ = std::move(other.given_);
    fd_ = other.fd_;
    other.fd_ = -1;
    other.real_.clear();
  }
  return *this;
}

// The old root is dropped first, so a failed call leaves the object closed and not on its former
// root.
int StorageRoot::Open(const std::string& root) {
  real_.clear();
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  char buf[PATH_MAX];
  if (!realpath(root.c_str(), buf)) return errno;
  struct stat st;
  if (stat(buf, &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  real_ = buf;
  while (real_.size() > 1 && real_.back() == '/') real_.pop_back();
  // The caller's spelling is kept beside the resolved one because stored paths may use either;
  // OpenBeneath tries both as prefixes.
  given_ = root;
  while (given_.size() > 1 && given_.back() == '/') given_.pop_back();
  // A failure here is not reported: fd_ stays negative, OpenBeneath then answers kNotBeneath, and
  // callers fall back to comparing resolved paths.
  fd_ = open(real_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  return 0;
}

// The quick way in. kNotBeneath means undecided, not refused: the caller must then settle the
// matter by the resolved path. On 0 the caller owns *fd.
int StorageRoot::OpenBeneath(const std::string& dir, int* fd) const {
  if (fd_ < 0) return kNotBeneath;
  // The part of dir below the root, as dir spells it.
  std::string_view rest;
  for (const std::string* root : {&given_, &real_}) {
    std::string_view d(dir);
    if (root->empty() || (*root)[0] != '/' || d.substr(0, root->size()) != *root) continue;
    std::string_view tail = d.substr(root->size());
    // The prefix must end at a path component: with root "/srv/q", "/srv/q/a" leaves "/a" and
    // matches, while "/srv/qx" leaves "x" and does not. Root "/" is exempt because its own slash
    // is the separator.
    if (!tail.empty() && tail[0] != '/' && *root != "/") continue;
    rest = tail;
    break;
  }
  // A null data pointer means neither spelling matched. A dir equal to the root leaves an empty
  // but non-null rest, which becomes ".".
  if (rest.data() == nullptr) return kNotBeneath;
  while (!rest.empty() && rest[0] == '/') rest.remove_prefix(1);
  std::string rel = rest.empty() ? std::string(".") : std::string(rest);
  struct open_how how = {};
  how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  long f = syscall(SYS_openat2, fd_, rel.c_str(), &how, sizeof how);
  if (f >= 0) {
    *fd = static_cast<int>(f);
    return 0;
  }
  // Leading out, an absolute symbolic link (the kernel refuses those beneath
  // a directory even when they point back inside), no openat2: the long way
  // decides.
  if (errno == EXDEV || errno == ELOOP || errno == ENOSYS || errno == EPERM || errno == EAGAIN)
    return kNotBeneath;
  return errno;
}

// Compares text only, so resolved must come from ResolvedPathOfFd; a ".." left in it would not be
// noticed.
bool StorageRoot::Contains(std::string_view resolved) const {
  if (real_.empty()) return false;
  // The general test below would look for a slash after the root's own, and so reject "/a".
  if (real_ == "/") return !resolved.empty() && resolved.front() == '/';
  if (resolved.substr(0, real_.size()) != real_) return false;
  return resolved.size() == real_.size() || resolved[real_.size()] == '/';
}

// Tells a missing directory inside the root from one outside it by cutting trailing components
// until something opens. With only "/srv/q" present, "/srv/q/a/b" is tried, then "/srv/q/a", then
// "/srv/q", which decides. A relative path ends at ".".
bool StorageRoot::ExistingPartInside(const std::string& path) const {
  std::string_view rest(path);
  const char* start = !path.empty() && path[0] == '/' ? "/" : ".";
  while (true) {
    std::string p = rest.empty() ? std::string(start) : std::string(rest);
    int fd = open(p.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      std::string resolved;
      bool inside = ResolvedPathOfFd(fd, &resolved) == 0 && Contains(resolved);
      close(fd);
      return inside;
    }
    if (rest.empty()) return false;
    size_t slash = rest.find_last_of('/');
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(0, slash);
    while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  }
}

int StorageRoot::OpenTargetDir(const std::string& path, int* dir_fd, std::string* name,
                               std::string* resolved_out) const {
  if (real_.empty()) return kStorageOutsideRoot;
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // The last part must be an entry of the directory; "." and ".." would lead to the directory
  // itself or its parent.
  if (base.empty() || base == "." || base == "..") return kStorageBadPath;
  // The quick way yields no resolved path, so a caller asking for one goes the long way.
  if (resolved_out == nullptr) {
    int fd = -1;
    int rc = OpenBeneath(dir, &fd);
    if (rc == 0) {
      *dir_fd = fd;
      *name = std::move(base);
      return 0;
    }
    if (rc != kNotBeneath) return rc;
  }
  int fd = open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    // A missing directory below a place outside the root is refused as such.
    if (err == ENOENT && !ExistingPartInside(dir)) return kStorageOutsideRoot;
    return err;
  }
  std::string resolved;
  int rc = ResolvedPathOfFd(fd, &resolved);
  // The check is made on the opened descriptor, so renaming the path afterwards cannot change what
  // was judged.
  if (rc == 0 && !Contains(resolved)) rc = kStorageOutsideRoot;
  if (rc != 0) {
    close(fd);
    return rc;
  }
  *dir_fd = fd;
  *name = std::move(base);
  if (resolved_out) *resolved_out = std::move(resolved);
  return 0;
}

int StorageRoot::OpenStoredFile(const std::string& path, int* fd) const {
  int dir = -1;
  std::string name;
  if (int rc = OpenTargetDir(path, &dir, &name)) return rc;
  int f = openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  // With O_NOFOLLOW, ELOOP marks a link as the last component. It is refused wherever it points,
  // since only the directory was checked.
  int rc = f >= 0 ? 0 : errno == ELOOP ? kStorageOutsideRoot : errno;
  close(dir);
  if (rc != 0) return rc;
  struct stat st;
  if (fstat(f, &st) != 0) rc = errno;
  else if (!S_ISREG(st.st_mode)) rc = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  if (rc != 0) {
    close(f);
    return rc;
  }
  // (O_NONBLOCK only kept a FIFO from blocking the open; a regular file's
  // reads ignore it.)
  *fd = f;
  return 0;
}

int StorageRoot::StatStored(const std::string& path, bool directory, struct stat* st) const {
  if (real_.empty()) return kStorageOutsideRoot;
  if (directory) {
    if (path.empty()) return kStorageBadPath;
    int fd = -1;
    int fast = OpenBeneath(path, &fd);
    if (fast == 0) {
      int rc = fstat(fd, st) == 0 ? 0 : errno;
      close(fd);
      return rc;
    }
    if (fast != kNotBeneath) return fast == ENOTDIR ? ENOENT : fast;
    fd = open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      int err = errno;
      if ((err == ENOENT || err == ENOTDIR) && !ExistingPartInside(path)) return kStorageOutsideRoot;
      return err;
    }
    std::string resolved;
    int rc = ResolvedPathOfFd(fd, &resolved);
    if (rc == 0 && !Contains(resolved)) rc = kStorageOutsideRoot;
    if (rc == 0 && fstat(fd, st) != 0) rc = errno;
    close(fd);
    return rc;
  }
  int dir = -1;
  std::string name;
  if (int rc = OpenTargetDir(path, &dir, &name)) return rc;
  // A link is reported as itself and not followed, as its target was never checked.
  int rc = fstatat(dir, name.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
  close(dir);
  return rc;
}

int StorageRoot::MakeDirs(const std::string& dir) const {
  if (real_.empty()) return kStorageOutsideRoot;
  if (dir.empty()) return kStorageBadPath;
  {
    // Most often the directory is there already.
    int fd = -1;
    if (OpenBeneath(dir, &fd) == 0) {
      close(fd);
      return 0;
    }
  }
  // Split into levels; find the deepest prefix that exists.
  std::vector<std::string> levels;
  size_t start = dir[0] == '/' ? 1 : 0;
  // Empty components are skipped, so "/a//b/" gives the levels "a" and "b".
  while (start <= dir.size()) {
    size_t slash = dir.find('/', start);
    if (slash == std::string::npos) slash = dir.size();
    if (slash > start) levels.push_back(dir.substr(start, slash - start));
    start = slash + 1;
  }
  std::string base = dir[0] == '/' ? "/" : ".";
  size_t existing = levels.size();
  int fd = -1;
  while (true) {
    std::string prefix = base;
    for (size_t i = 0; i < existing; ++i) {
      if (prefix.back() != '/') prefix += '/';
      prefix += levels[i];
    }
    fd = open(prefix.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) break;
    // Only a missing level shortens the prefix; any other error ends the call.
    if (errno != ENOENT || existing == 0) return errno;
    --existing;
  }
  std::string resolved;
  int rc = ResolvedPathOfFd(fd, &resolved);
  if (rc == 0 && !Contains(resolved)) rc = kStorageOutsideRoot;
  for (size_t i = existing; rc == 0 && i < levels.size(); ++i) {
    // Only the existing prefix was checked against the root, so a ".." among the missing levels
    // could climb back out. This runs before anything is created.
    if (levels[i] == "..") rc = kStorageOutsideRoot;
  }
  // Create the missing levels one below the other, each relative to the
  // descriptor of its parent, so no path is looked up again on the way down.
  for (size_t i = existing; rc == 0 && i < levels.size(); ++i) {
    if (levels[i] == ".") continue;
    // EEXIST is accepted because another process may have made the level meanwhile; the open below
    // still insists on a real directory. Levels already created stay if a later one fails.
    if (mkdirat(fd, levels[i].c_str(), 0777) != 0 && errno != EEXIST) {
      rc = errno;
      break;
    }
    int next = openat(fd, levels[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      rc = errno == ELOOP ? kStorageOutsideRoot : errno;
      break;
    }
    close(fd);
    fd = next;
  }
  close(fd);
  return rc;
}
