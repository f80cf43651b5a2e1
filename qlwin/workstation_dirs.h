// Workstation directories: the one place outside the storage root where the
// engine puts document files. The dataset's workstations table (engine table
// 10) names each workstation's directory; a copy into storage (operations 20
// and 22) may have exactly such a directory as its destination (found by its
// resolved path; nothing below it), so that a new document can be handed to
// the workstation that takes it from there.
//
// Only what such a copy needs is allowed there: the copy itself (never over
// another file, as everywhere), the information of a file or of the
// directory, "creating" the directory when it exists, and the removal of a
// copy this process made there and has not committed yet (a failed insert
// takes its copy back). Nothing there is read as a stored file, and no other
// file there is ever removed.
//
// Results as in qlwin/storage_root.h: 0, kStorageOutsideRoot when the
// directory is no workstation directory, kStorageBadPath, or errno.
#pragma once

#include <sys/stat.h>

#include <string>

// True when `resolved_dir` (a resolved absolute path without a trailing '/')
// is the resolved directory of a record of the workstations table.
bool IsWorkstationDir(const std::string& resolved_dir);

// StorageRoot::OpenTargetDir for a path whose directory is a workstation
// directory: *dir_fd an O_PATH descriptor of it (the caller closes it),
// *name the plain final name, *resolved the directory's resolved path.
int OpenWorkstationTarget(const std::string& path, int* dir_fd, std::string* name,
                          std::string* resolved);

// StorageRoot::StatStored for a workstation directory (`directory` = true)
// or a file in one; a final symbolic link is not followed.
int StatWorkstationPath(const std::string& path, bool directory, struct stat* st);
