/*
 * Checks where a stored document's file may lie and whether a source file can be copied, then
 * copies files in or deletes them through the engine. The three checks change nothing and leave
 * the caller a phrase in *why to put after the offending value. The two storage functions take
 * native text, convert it to the engine's internal set and turn an engine failure into 200.
 */
#include "admin/profile_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "admin/admin_dataset.h"
#include "qlwin/qlwin.h"

bool CheckStoredLocation(const char* location, std::string* why) {
  if (location[0] != '/') {
    *why = "is relative: a stored document's Location names a directory of the dataset's storage";
    return false;
  }
  // The engine's answer for the directory (it need not exist yet): -5 is a
  // place outside the storage root.
  FileStatusBlock block{};
  block.location = location;
  // Only this pair of results refuses the place; another failure of the call, such as one for a
  // directory not made yet, passes.
  if (EngCallOam(kOamDirInfo, 0, 0, &block, "QLAdmin", 1) == -1 && EngGetLastError() == kEngNoAccess) {
    *why = "is outside the dataset's storage: the files of a stored document are kept only there";
    return false;
  }
  return true;
}

bool CheckStoredName(const char* file, std::string* why) {
  if (std::strchr(file, '/') == nullptr) return true;
  *why = "holds \"/\": a file name is a name in the document's Location, not a path";
  return false;
}

bool CheckSourceFile(const std::string& path, std::string* why) {
  struct stat st;
  // stat follows symbolic links, so a link to a regular file is accepted.
  if (stat(path.c_str(), &st) != 0) {
    *why = "names no file";
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    *why = "is not a regular file";
    return false;
  }
  if (access(path.c_str(), R_OK) != 0) {
    *why = "cannot be read";
    return false;
  }
  return true;
}

namespace {

// Native text to the engine's internal set (paths keep their length limits
// to the engine, which refuses what does not fit).
std::string Internal(const std::string& native) {
  std::string out, why;
  // Text that cannot be converted goes on unchanged, leaving the engine to judge it.
  if (!ToInternal(native, native.size() + 1, &out, &why)) return native;
  return out;
}

}  // namespace

int CopyIntoStorage(const FileCopy& copy, std::string* error) {
  // These strings must outlive the engine calls, because the request structs hold only pointers
  // into them.
  std::string location = Internal(copy.location), file = Internal(copy.file);
  OamPathPair dir{location.c_str(), nullptr};
  int rc = EngCallOam(kOamMakeDir, copy.doc, copy.version, &dir, "QLAdmin", 1);
  if (rc != 0) {
    *error = "cannot create directory " + copy.location + ": " + EngineErrorText(rc);
    return 200;
  }
  std::string src = Internal(copy.source);
  size_t slash = src.rfind('/');
  // The directory keeps its slash: "/in/a.txt" splits into "/in/" and "a.txt", and a bare "a.txt"
  // into "./" and "a.txt".
  std::string srcDir = slash == std::string::npos ? "./" : src.substr(0, slash + 1);
  std::string srcName = slash == std::string::npos ? src : src.substr(slash + 1);
  CopyRequest req{srcDir.c_str(), srcName.c_str(), location.c_str(), file.c_str(), 0};
  rc = EngCallOam(kOamCopyIn, copy.doc, copy.version, &req, "QLAdmin", 1);
  if (rc != 0) {
    *error = "cannot copy " + copy.source + " to " + copy.location + copy.file + ": " +
             EngineErrorText(rc);
    return 200;
  }
  return 0;
}

int RemoveFromStorage(const std::string& location, const std::string& file) {
  std::string l = Internal(location), f = Internal(file);
  OamPathPair pair{l.c_str(), f.c_str()};
  return EngCallOam(kOamDelete, 0, 0, &pair, "QLAdmin", 1) == 0 ? 0 : 200;
}
