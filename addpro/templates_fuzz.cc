// Fuzz target: file templates (shell wildcard patterns, the outside input
// of QLAddPro's command line) against a fixed tree of files, and the
// bounded-memory name sort beneath them.
//
// Input: the first line is a pattern, relative to the tree (made once in a
// temporary directory: plain, hidden, bracketed and non-ASCII names, a
// directory, a link, a pipe); each further line is a name for SortedNames
// with a chunk of three names, so that runs are written and merged.
//
// Checked: every path handed on is absolute, below the tree's resolved
// path, a regular file, and the names of one directory come in strictly
// ascending byte order; a pattern without "/" gives exactly the regular
// files of the tree's top that fnmatch picks; the sorted names are those of
// std::sort.
#include <fnmatch.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "addpro/add_templates.h"
#include "addpro/sorted_names.h"

namespace {

void Check(bool ok, const char* what, const std::string& detail) {
  if (!ok) {
    std::fprintf(stderr, "templates fuzz: %s (%s)\n", what, detail.c_str());
    std::abort();
  }
}

const char* const kTopFiles[] = {"a.txt", "b.txt", "B.TXT", ".hidden", "[x].t", "x.t", "a b",
                                 "r\xc3\xa9sum\xc3\xa9", "*", "?", "z\\y"};

// The tree, made once (removed at exit): top files, a directory with files,
// a link, a pipe.
const std::string& Tree() {
  static std::string root = [] {
    char dir[] = "/tmp/qlft.XXXXXX";
    if (mkdtemp(dir) == nullptr) std::abort();
    char real[4096];
    if (realpath(dir, real) == nullptr) std::abort();
    std::string r = real;
    auto touch = [](const std::string& p) {
      if (std::FILE* f = std::fopen(p.c_str(), "w")) std::fclose(f);
    };
    for (const char* f : kTopFiles) touch(r + "/" + f);
    mkdir((r + "/sub.t").c_str(), 0700);
    touch(r + "/sub.t/c.txt");
    touch(r + "/sub.t/d.t");
    mkdir((r + "/sub2").c_str(), 0700);
    touch(r + "/sub2/c.txt");
    symlink((r + "/a.txt").c_str(), (r + "/link.t").c_str());
    mkfifo((r + "/pipe.t").c_str(), 0600);
    return r;
  }();
  // Registered once the path exists, so it runs before the path is gone.
  static const bool removed_at_exit = std::atexit([] { std::filesystem::remove_all(Tree()); }) == 0;
  (void)removed_at_exit;
  return root;
}

struct Seen {
  std::vector<std::string> paths;
};

void Take(const char* path, void* ctx) { static_cast<Seen*>(ctx)->paths.emplace_back(path); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t eol = input.find('\n');
  std::string pattern = input.substr(0, std::min<std::size_t>(eol, 200));
  // (A pattern that climbs out of the tree names other files than its own.)
  if (pattern.find('\0') != std::string::npos || pattern.find("..") != std::string::npos) return 0;
  const std::string& root = Tree();

  Seen seen;
  ExpandTemplate((root + "/" + pattern).c_str(), Take, &seen);
  std::string lastDir, lastName;
  for (const std::string& p : seen.paths) {
    Check(p.compare(0, root.size() + 1, root + "/") == 0, "outside the tree", p);
    struct stat st;
    Check(stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode), "no regular file", p);
    const std::size_t slash = p.rfind('/');
    std::string dir = p.substr(0, slash), name = p.substr(slash + 1);
    if (dir == lastDir) Check(lastName < name, "names out of order", lastName + " / " + name);
    lastDir = dir;
    lastName = name;
  }
  if (pattern.find('/') == std::string::npos && !pattern.empty()) {
    std::vector<std::string> want;
    bool wildcard = pattern.find_first_of("*?[\\") != std::string::npos;
    std::vector<std::string> top(std::begin(kTopFiles), std::end(kTopFiles));
    top.push_back("link.t");
    for (const std::string& f : top) {
      bool match = wildcard ? fnmatch(pattern.c_str(), f.c_str(), FNM_PERIOD) == 0 : pattern == f;
      if (match) want.push_back(root + "/" + f);
    }
    std::sort(want.begin(), want.end());
    Check(seen.paths == want, "not what fnmatch picks", pattern);
  }

  std::vector<std::string> names;
  SortedNames sorted(3);
  std::size_t at = eol == std::string::npos ? input.size() : eol + 1;
  while (at < input.size() && names.size() < 200) {
    std::size_t end = input.find('\n', at);
    if (end == std::string::npos) end = input.size();
    std::string name = input.substr(at, end - at);
    name = name.substr(0, name.find('\0'));
    names.push_back(name);
    sorted.Add(name.c_str());
    at = end + 1;
  }
  std::sort(names.begin(), names.end());
  std::vector<std::string> got;
  std::string n;
  while (sorted.Next(&n)) got.push_back(n);
  Check(got == names, "sorted names differ", std::to_string(names.size()));
  return 0;
}
