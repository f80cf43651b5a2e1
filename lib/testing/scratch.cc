#include "lib/testing/scratch.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "lib/console/console.h"

namespace qltest {

namespace fs = std::filesystem;

namespace {

void Remove(const std::string& path) {
  std::error_code ec;
  if (!path.empty() && path != "/tmp") fs::remove_all(path, ec);
}

// The directories this process made and has not removed yet. Never
// destroyed: the exit handler runs while the process ends.
struct LiveDir {
  std::string path;
  pid_t maker;
};
std::vector<LiveDir>& Live() {
  static auto* dirs = new std::vector<LiveDir>;
  return *dirs;
}

// At an ExitProgram: removes the directories this very process made. A
// forked child (RunChild) inherits the list but not the directories: its
// parent still uses them.
void RemoveLiveAtExit() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  AddExitHandler(
      [](void*) {
        for (const LiveDir& dir : Live())
          if (dir.maker == getpid()) Remove(dir.path);
        Live().clear();
      },
      nullptr);
}

}  // namespace

ScratchDir::ScratchDir() {
  char tmpl[] = "/tmp/qlt-XXXXXX";
  const char* made = mkdtemp(tmpl);
  if (made == nullptr) ADD_FAILURE() << "mkdtemp failed";
  path_ = made != nullptr ? made : "/tmp";
  RemoveLiveAtExit();
  Live().push_back({path_, getpid()});
}

ScratchDir::~ScratchDir() {
  std::erase_if(Live(), [&](const LiveDir& d) { return d.path == path_; });
  if (keep_)
    std::fprintf(stderr, "scratch directory kept: %s\n", path_.c_str());
  else
    Remove(path_);
}

void WriteFile(const std::string& name, const std::string& text) {
  fs::path parent = fs::path(name).parent_path();
  if (!parent.empty()) fs::create_directories(parent);
  std::ofstream(name, std::ios::binary) << text;
}

std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool Exists(const std::string& name) {
  struct stat st;
  return lstat(name.c_str(), &st) == 0;
}

std::set<std::string> FileTree(const std::string& dir) {
  std::set<std::string> names;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator();
       ++it)
    names.insert(fs::relative(it->path(), dir).string());
  return names;
}

}  // namespace qltest
