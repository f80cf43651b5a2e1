// Shared pieces of the OAM operations (qlwin/oam*.cc).
//
// Result convention of every operation: 0; -1 with a detail code (-3 a bad
// request, -5 a destination outside the storage root, -101 no such profile or
// version record, -108 no such file); or a positive C error number for any
// other failure of the file system.
#pragma once

#include <cstdint>
#include <string>

#include "qlwin/layout/profile.h"

// Turns an internal result (0, a negative detail, or a C error number) into
// the OAM's: details and ENOENT become -1 with the detail recorded.
int OamResult(int rc);

// The stored place of document doc, version `version` (0 = current): the
// profile's Location, and the profile's File for the current version or the
// version record's file for an older one. 0 or a negative detail.
int OamOwnPlace(uint32_t doc, int version, std::string* location, std::string* file,
                unsigned char (*profile)[layout::profile::kSize] = nullptr);

// The key of a file in Engine::fresh_files: the identity of its directory
// (open as dir_fd) and its name. Empty when the directory cannot be told.
std::string FreshFileKey(int dir_fd, const std::string& name);

// Operations by group.
int OamCopy(int operation, uint32_t doc, int version, void* params);
int OamComplete(int operation, uint32_t doc, int version);
