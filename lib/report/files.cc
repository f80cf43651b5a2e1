// Files: opening with a report, closing, existence, deletion, path parts.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "lib/charset/utf8.h"
#include "lib/report/report.h"

Stream* OpenFileMsg(const char* name, const char* mode, const char* title, int how,
                    Stream* report) {
  // A null name becomes "", so that the open and the report's %s both get a string.
  if (!name) name = "";
  std::FILE* f = std::fopen(FileSystemName(name), mode);
  if (f) return StreamFromFile(f, name);
  // With kOpenReport a null `report` also leaves `to` null, so the failure then shows only in the
  // returned nullptr.
  Stream* to = how == kOpenFatal ? StdErr : how == kOpenReport ? report : nullptr;
  if (to) {
    FilePrintf(to, "Cannot open ");
    if (title && *title) FilePrintf(to, "the %s ", title);
    FilePrintf(to, "file: %s\n", name);
  }
  if (how == kOpenFatal) ExitProgram(kExitNoFile);
  return nullptr;
}

int CloseFile(Stream* file) { return CloseStream(file); }

bool FileExists(const char* name) {
  struct stat st;
  return name && ::stat(FileSystemName(name), &st) == 0;
}

int RemoveFile(const char* name) {
  // && binds tighter than ?:, so a null name gives kFailed without reaching unlink.
  return name && ::unlink(FileSystemName(name)) == 0 ? kDone : kFailed;
}

std::size_t AddBackslash(char* path, std::size_t capacity) {
  std::size_t len = std::strlen(path);
  // len + 1 < capacity keeps a byte for the NUL: "abc" in 4 bytes gives 4 < 4, false, and stays
  // unchanged.
  if (len > 0 && path[len - 1] != '/' && len + 1 < capacity) {
    path[len] = '/';
    path[len + 1] = '\0';
  }
  return len;
}

void PathDir(char* out, std::size_t out_size, const char* path) {
  const char* slash = std::strrchr(path, '/');
  // The + 1 keeps the slash: "/srv/ql/doc.txt" has its last one at index 7, so n is 8 and out gets
  // "/srv/ql/".
  std::size_t n = slash ? static_cast<std::size_t>(slash - path) + 1 : 0;
  CopyCut(out, out_size, std::string_view(path, n));
}

void PathName(char* out, std::size_t out_size, const char* path) {
  const char* slash = std::strrchr(path, '/');
  CopyCut(out, out_size, slash ? slash + 1 : path);
}
