// The single place where a file name reaches the file system. Every open,
// stat, unlink, mkdir, rename... of the library and the programs passes the
// name through FileSystemName first. On POSIX the native character set of
// names is the file system's own, so this is the identity; it stays the one
// seam should a conversion ever be needed.
#pragma once

inline const char* FileSystemName(const char* name) { return name; }
