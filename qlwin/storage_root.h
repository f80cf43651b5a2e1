// The storage root of the open dataset, and the rule that keeps every file the
// engine writes, deletes or creates inside it.
//
// A destination is judged by its directory after resolving "..", "." and
// symbolic links (the directory is opened and its real path read back from the
// kernel), so a Location that climbs out, an absolute path elsewhere and a
// symbolic link that leads out are all refused. The final name itself must be a
// plain name: no '/', not "." or "..". A symbolic link AS the final name is
// never followed: a copy does not write through it, a delete removes the link
// itself, a read refuses it.
//
// Results: 0; kStorageOutsideRoot or kStorageBadPath (negative detail codes the
// OAM reports after -1); or a positive C error number.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

inline constexpr int kStorageOutsideRoot = -5;  // "User may not directly access file"
inline constexpr int kStorageBadPath = -3;      // "Invalid parameter"

// Location + File as one path: a '/' between them unless Location ends in one.
std::string JoinStoragePath(std::string_view location, std::string_view file);

class StorageRoot {
 public:
  StorageRoot() = default;
  ~StorageRoot();
  StorageRoot(StorageRoot&& other) noexcept;
  StorageRoot& operator=(StorageRoot&& other) noexcept;
  StorageRoot(const StorageRoot&) = delete;
  StorageRoot& operator=(const StorageRoot&) = delete;

  // Resolves `root` (which must exist and be a directory). 0 or errno.
  int Open(const std::string& root);
  bool is_open() const { return !real_.empty(); }
  const std::string& path() const { return real_; }  // resolved, no trailing '/'

  // True when `resolved` (an absolute, resolved path) is the root or below it.
  bool Contains(std::string_view resolved) const;

  // A destination: `path` split at its last '/'; the directory must exist and
  // lie inside the root. On 0, *dir_fd is an open O_PATH descriptor of that
  // directory (the caller closes it), *name the final name and, when asked,
  // *resolved the directory's resolved path.
  int OpenTargetDir(const std::string& path, int* dir_fd, std::string* name,
                    std::string* resolved = nullptr) const;

  // A stored file opened for reading: its directory inside the root (as
  // OpenTargetDir), the final name a regular file that is not a symbolic
  // link (a link is refused as outside, kStorageOutsideRoot). On 0, *fd is
  // open O_RDONLY (the caller closes it).
  int OpenStoredFile(const std::string& path, int* fd) const;

  // The status of a stored path without following a final symbolic link:
  // a file (`path` = directory + name) or, with directory = true, the
  // directory `path` itself. Inside the root only. 0 or an error as above.
  int StatStored(const std::string& path, bool directory, struct stat* st) const;

  // Creates the directory `dir` and its missing parents, all inside the root.
  // An existing directory is success. Nothing is created when the existing part
  // of the path resolves outside the root or a missing level is "..".
  int MakeDirs(const std::string& dir) const;

 private:
  // True when the deepest existing directory of path lies inside the root.
  bool ExistingPartInside(const std::string& path) const;
  // The directory `dir` opened (O_PATH) below the root's own descriptor with
  // the kernel keeping the resolution beneath it (openat2 RESOLVE_BENEATH):
  // one call, no look at /proc. 0; an errno (ENOENT: a level is missing,
  // the levels that exist being inside); or kNotBeneath when `dir` is not
  // spelled below the root, the resolution would leave it or follow an
  // absolute link, or the kernel lacks openat2: the caller then resolves it
  // the long way.
  static constexpr int kNotBeneath = -1000;
  int OpenBeneath(const std::string& dir, int* fd) const;

  std::string real_;
  std::string given_;  // the root as Open was given it, made absolute, no trailing '/'
  int fd_ = -1;        // O_PATH descriptor of the root
};

// The kernel's resolved path of an open descriptor. 0 or errno.
int ResolvedPathOfFd(int fd, std::string* out);
