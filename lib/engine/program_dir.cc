/*
 * Finds a program's directory from the slash in its path or, for a bare name, from the first PATH
 * entry that holds an executable regular file of that name.
 */
#include "lib/engine/program_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "lib/console/fsname.h"

namespace {

bool IsExecutableFile(const std::string& name) {
  // The regular-file test is needed because directories usually carry execute permission too.
  struct stat st;
  return stat(FileSystemName(name.c_str()), &st) == 0 && S_ISREG(st.st_mode) &&
         access(FileSystemName(name.c_str()), X_OK) == 0;
}

}  // namespace

std::vector<std::string> PathEntries() {
  std::vector<std::string> entries;
  const char* path = std::getenv("PATH");
  if (path == nullptr) return entries;
  std::string dirs(path);
  std::size_t start = 0;
  // `<=` keeps a trailing empty entry: "/bin:" gives "/bin", then "" at start 5, and a set but
  // empty PATH gives one "".
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    entries.push_back(dirs.substr(start, end - start));
    start = end + 1;
  }
  return entries;
}

std::string ProgramDirectory(const char* program_path) {
  if (program_path == nullptr || program_path[0] == '\0') return "";
  const char* slash = std::strrchr(program_path, '/');
  if (slash != nullptr) return std::string(program_path, slash + 1 - program_path);
  for (std::string dir : PathEntries()) {
    // An empty PATH entry is the current directory ("").
    if (!dir.empty() && dir.back() != '/') dir.push_back('/');
    if (IsExecutableFile(dir + program_path)) return dir;
  }
  return "";
}
