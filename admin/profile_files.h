// Document files a load copies into storage (the `source` column of the
// profiles and versions tables). All copying goes through the engine's OAM,
// which keeps destinations inside the dataset's storage root.
#pragma once

#include <cstdint>
#include <string>

struct FileCopy {
  std::string source;    // native path of the file to copy
  std::string location;  // native destination directory (the profile's Location)
  std::string file;      // native destination file name
  uint32_t doc = 0;
  uint16_t version = 0;
};

// A stored document's place is checked before it is loaded: the Location of
// a document that is not External must be absolute and inside the dataset's
// storage root (the engine reads and writes stored files only there), and no
// File or version file name may hold "/" (a name is a name in the Location,
// never a path to elsewhere). False with *why when location (internal) is
// not such a place.
bool CheckStoredLocation(const char* location, std::string* why);
// False with *why when file (internal) holds "/".
bool CheckStoredName(const char* file, std::string* why);

// True when `path` names a regular file this process can read.
bool CheckSourceFile(const std::string& path, std::string* why);

// Creates the destination directory (with its parents) and copies the file
// into it. 0, or 200 with *error.
int CopyIntoStorage(const FileCopy& copy, std::string* error);

// Deletes a stored file again (undoing a load). 0, or 200.
int RemoveFromStorage(const std::string& location, const std::string& file);
