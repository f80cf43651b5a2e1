// Which records name a stored file: the question every file removal of the
// engine asks first, so that no removal ever takes a file that a profile or
// a version record still names (two profiles may name the same file after
// hand edits of their Locations; a deferred removal may meet a file that a
// later copy wrote again).
//
// A file is named by a profile whose Location is the file's directory and
// whose File is its name, or by a version record whose file name is its name
// and whose document's Location is its directory. Directories are compared
// by identity (device and inode), so different spellings of one directory
// ("a//b/", a symbolic link inside the root) count as the same place.
//
// The look-up goes through the file-name columns of the profile and version
// tables (qlwin/tables.h), so it costs a few index seeks whatever the size of
// the dataset.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

// A directory's identity.
struct DirIdentity {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const DirIdentity& o) const { return dev == o.dev && ino == o.ino; }
};

// The identity of an open directory descriptor (O_PATH is enough). 0 or errno.
int DirIdentityOfFd(int fd, DirIdentity* out);

// Is the file `name` in the directory `dir` named by a record of the open
// dataset, as the connection sees it now (inside an open write group: with
// its uncommitted writes)? Records of document except_doc are not counted
// (0: every document counts). 1 named (*who, when given, receives the
// naming document's number), 0 not named, -1 when the look-up failed (the
// caller then keeps the file).
int StorageWhoNames(const DirIdentity& dir, const std::string& name, uint32_t except_doc,
                    uint32_t* who);
