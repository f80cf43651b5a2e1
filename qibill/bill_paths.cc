/*
 * Turns the options of a run into the paths it works with. In the two Find functions a switch wins
 * over any search, and the search begins at the directory of the running executable. BillFilePath
 * reduces the billing file to one absolute name, which the state record can store and a later run
 * can open from another current directory. Nothing is kept between calls.
 */
#include "qibill/bill_paths.h"

#include <limits.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace bill {

namespace {

constexpr const char* kStringsName = "QUILLON.CTX";

bool IsFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::string CurrentDir() {
  char buf[PATH_MAX];
  return ::getcwd(buf, sizeof buf) != nullptr ? std::string(buf) : std::string();
}

}  // namespace

std::string ProgramDir() {
  char buf[PATH_MAX];
  // readlink writes no terminating zero, so the string is built from the returned length.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  std::string exe(buf, static_cast<size_t>(n));
  size_t slash = exe.rfind('/');
  return slash == std::string::npos ? "" : exe.substr(0, slash + 1);
}

bool FindDataPath(const Options& options, std::string* path, std::string* error) {
  if (!options.data.empty()) {
    *path = options.data;
    return true;
  }
  std::string dir = ProgramDir();
  path->clear();
  if (std::FILE* f = std::fopen(Join(dir, "datapath").c_str(), "r")) {
    char line[140];
    if (std::fgets(line, sizeof line, f) != nullptr) *path = line;
    std::fclose(f);
  }
  // This removes the line end, with a carriage return if there is one, but keeps trailing blanks.
  // Without the cast, bytes from 128 up could be negative and would be stripped as well.
  while (!path->empty() &&
         (static_cast<unsigned char>(path->back()) < 32 || path->back() == 127))
    path->pop_back();
  if (!path->empty()) return true;
  *error = "/data switch was not specified and could not find the file 'datapath'\n in the directory " +
           dir;
  return false;
}

bool FindStrings(const Options& options, std::string* path, std::string* error) {
  // When /strdir is given, the search below is not tried, even if the file is missing there.
  if (!options.strdir.empty()) {
    std::string given = options.strdir;
    size_t slash = given.rfind('/');
    std::string last = slash == std::string::npos ? given : given.substr(slash + 1);
    *path = strcasecmp(last.c_str(), kStringsName) == 0 ? given : Join(given, kStringsName);
    if (IsFile(*path)) return true;
  } else {
    std::vector<std::string> dirs = {ProgramDir(), CurrentDir()};
    if (const char* env = std::getenv("PATH")) {
      std::string all(env);
      for (size_t start = 0; start <= all.size();) {
        size_t end = all.find(':', start);
        if (end == std::string::npos) end = all.size();
        if (end > start) dirs.push_back(all.substr(start, end - start));
        start = end + 1;
      }
    }
    // Last, an installation's copy: share/quillon beside the program's bin.
    std::string bin = ProgramDir();
    // For /opt/ql/bin/ the slash before "bin" is found, which gives /opt/ql/share/quillon. An
    // empty directory and "/" are left out, since size() - 2 would wrap around for them.
    if (bin.size() > 1) {
      std::string parent = bin.substr(0, bin.rfind('/', bin.size() - 2) + 1);
      dirs.push_back(parent + "share/quillon");
    }
    for (const std::string& dir : dirs) {
      if (dir.empty()) continue;
      *path = Join(dir, kStringsName);
      if (IsFile(*path)) return true;
    }
    path->clear();
  }
  *error = "ERROR: Couldn't find QL strings file (" + *path + ").";
  return false;
}

bool BillFilePath(const std::string& path, std::string* absolute, std::string* error) {
  std::string full = !path.empty() && path[0] == '/' ? path : Join(CurrentDir(), path);
  size_t slash = full.rfind('/');
  std::string dir = full.substr(0, slash + 1), name = full.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") {
    *error = "The billing file " + path + " names a directory.";
    return false;
  }
  char real[PATH_MAX];
  // Only the directory is resolved, because the file itself may not exist yet. Without links,
  // /srv/a/../b.csv becomes /srv/b.csv.
  if (::realpath(dir.c_str(), real) == nullptr) {
    *error = "Cannot open the billing file " + path + ": " + std::strerror(errno);
    return false;
  }
  *absolute = Join(real, name);
  return true;
}

}  // namespace bill
