// Copying a document file into a directory so that nobody ever sees half of it.
//
// The data goes into an anonymous file (O_TMPFILE) in the destination
// directory, which is linked in under the destination name only when it is
// complete; over an existing file it is linked under a temporary name and
// renamed (atomic in one directory). Where the file system has no anonymous
// files, a named temporary file ".qltmp.<name>.<pid>.<n>" takes its place.
// Any failure removes what was written: the destination is either as before
// or the whole new copy. The copy keeps the source's access and modification
// times. Fast paths: a reflink (FICLONE) where the file system shares blocks,
// else copy_file_range in the kernel, else read/write.
#pragma once

#include <functional>
#include <string>

struct StorageCopyOptions {
  bool sync_file = false;  // fsync the new file before the rename
  bool sync_dir = false;   // fsync the directory after the rename
  // Called after all data is written, before it is put in place; a nonzero result (a C
  // error number) fails the copy there. Used by fault injection.
  std::function<int()> before_rename;
};

// Copies the regular file `source` to `name` in the directory open as
// `dir_fd` (an O_PATH descriptor is enough). 0 or a C error number (EISDIR
// when the source is a directory, EINVAL when it is not a regular file).
int CopyFileInto(const std::string& source, int dir_fd, const std::string& name,
                 const StorageCopyOptions& options);

// True when `name` has the form of this module's temporary files (for checks
// that look for strays).
bool IsStorageTempName(const std::string& name);
