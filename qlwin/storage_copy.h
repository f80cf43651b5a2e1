// Copying a document file into a directory so that nobody ever sees half of
// it, and never over another file.
//
// The data goes into an anonymous file (O_TMPFILE) in the destination
// directory, which is linked in under the destination name only when it is
// complete. Where the file system has no anonymous files, a named temporary
// file ".qltmp.<name>.<pid>.<n>" takes its place and is linked in the same
// way. Any failure removes what was written: the destination is either as
// before or the whole new copy. The copy keeps the source's access and
// modification times. Fast paths: a reflink (FICLONE) where the file system
// shares blocks, else copy_file_range in the kernel, else read/write.
//
// An existing destination is never replaced. When it is a regular file with
// exactly the source's bytes it is taken as the copy (adopted: the result of
// an earlier run that was cut short before it could record the copy);
// anything else there is refused with EEXIST and left as it is.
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

// How a successful copy ended.
enum class CopyOutcome {
  kWritten,  // the destination name was free; the copy created it
  kAdopted,  // an identical file was there already and was kept
};

// Copies the regular file open as `in_fd` (read from its start) to `name` in
// the directory open as `dir_fd` (an O_PATH descriptor is enough). 0 (with
// *outcome) or a C error number: EISDIR when the source is a directory,
// EINVAL when it is not a regular file, EEXIST when something other than an
// identical file holds the name.
int CopyFileInto(int in_fd, int dir_fd, const std::string& name, const StorageCopyOptions& options,
                 CopyOutcome* outcome);

// The same from a source given by path (opened as it is, links followed: for
// sources outside the storage that the caller names explicitly).
int CopyPathInto(const std::string& source, int dir_fd, const std::string& name,
                 const StorageCopyOptions& options, CopyOutcome* outcome);

// True when `name` has the form of this module's temporary files (for checks
// that look for strays).
bool IsStorageTempName(const std::string& name);
