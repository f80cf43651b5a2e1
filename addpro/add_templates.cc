#include "addpro/add_templates.h"

#include <dirent.h>
#include <fnmatch.h>
#include <glob.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "addpro/sorted_names.h"
#include "lib/console/fsname.h"

namespace {

bool HasWildcard(const std::string& text) {
  return text.find_first_of("*?[\\") != std::string::npos;
}

// The entries of a directory for glob, without "." and "..": a wildcard
// such as ".*" must not take the directory itself or climb to its parent
// (a "." or ".." written out in the template is still followed).
void* OpenForGlob(const char* path) { return opendir(path); }
void CloseForGlob(void* dir) { closedir(static_cast<DIR*>(dir)); }
dirent* ReadForGlob(void* dir) {
  while (dirent* e = readdir(static_cast<DIR*>(dir)))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) return e;
  return nullptr;
}
int StatForGlob(const char* path, struct stat* st) { return stat(path, st); }
int LstatForGlob(const char* path, struct stat* st) { return lstat(path, st); }

// The directories the directory part names, resolved, in name order.
std::vector<std::string> Directories(const std::string& part) {
  std::vector<std::string> named;
  if (!HasWildcard(part)) {
    named.push_back(part);
  } else {
    glob_t g{};
    g.gl_opendir = OpenForGlob;
    g.gl_closedir = CloseForGlob;
    g.gl_readdir = ReadForGlob;
    g.gl_stat = StatForGlob;
    g.gl_lstat = LstatForGlob;
    if (glob(FileSystemName(part.c_str()), GLOB_ONLYDIR | GLOB_ALTDIRFUNC, nullptr, &g) == 0)
      for (std::size_t i = 0; i < g.gl_pathc; ++i) named.emplace_back(g.gl_pathv[i]);
    globfree(&g);
    std::sort(named.begin(), named.end());
  }
  std::vector<std::string> dirs;
  for (const std::string& d : named) {
    char resolved[PATH_MAX];
    struct stat st;
    if (realpath(FileSystemName(d.c_str()), resolved) == nullptr) continue;
    if (stat(resolved, &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    dirs.emplace_back(resolved);
  }
  return dirs;
}

// True when `path` is a regular file (a symbolic link followed).
bool RegularFile(const std::string& path) {
  struct stat st;
  return stat(FileSystemName(path.c_str()), &st) == 0 && S_ISREG(st.st_mode);
}

// The regular files in `dir` whose names match `pattern` (a plain name:
// itself, when it is one). What the directory says is no regular file is
// passed over without a look; a link (or an entry of unknown kind) is
// looked at.
void Matching(const std::string& dir, const std::string& pattern, SortedNames& names) {
  const std::string prefix = dir == "/" ? "/" : dir + "/";
  if (!HasWildcard(pattern)) {
    if (RegularFile(prefix + pattern)) names.Add(pattern.c_str());
    return;
  }
  DIR* d = opendir(FileSystemName(dir.c_str()));
  if (d == nullptr) return;
  while (const dirent* e = readdir(d)) {
    if (e->d_type != DT_REG && e->d_type != DT_LNK && e->d_type != DT_UNKNOWN) continue;
    if (fnmatch(pattern.c_str(), e->d_name, FNM_PERIOD) != 0) continue;
    if (e->d_type == DT_REG || RegularFile(prefix + e->d_name)) names.Add(e->d_name);
  }
  closedir(d);
}

}  // namespace

std::size_t ExpandTemplate(const char* pattern, TemplateFile each, void* ctx) {
  const std::string text = pattern;
  const std::size_t slash = text.rfind('/');
  const std::string dirPart =
      slash == std::string::npos ? "." : slash == 0 ? "/" : text.substr(0, slash);
  const std::string namePart = slash == std::string::npos ? text : text.substr(slash + 1);
  if (namePart.empty()) return 0;
  std::size_t handed = 0;
  for (const std::string& dir : Directories(dirPart)) {
    SortedNames names;
    Matching(dir, namePart, names);
    // A matched file gone (or changed) since the directory was read is
    // handed on all the same: not adding it is a failure to report.
    std::string name;
    while (names.Next(&name)) {
      std::string path = dir == "/" ? "/" : dir + "/";
      path += name;
      each(path.c_str(), ctx);
      ++handed;
    }
  }
  return handed;
}
