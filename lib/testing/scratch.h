// Scratch directories and small file helpers for tests.
#pragma once

#include <set>
#include <string>

namespace qltest {

// A fresh directory under /tmp (short: storage paths must fit the 68
// characters of a Location), removed with everything in it when the object
// goes, unless Keep() was called. A child process that ends through
// ExitProgram without unwinding (a death test, RunChild) removes the
// directories it made itself, through an exit handler.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // Leaves the directory for a look (a failed test says where it is).
  void Keep() { keep_ = true; }

 private:
  std::string path_;
  bool keep_ = false;
};

// Writes `text` into the file `name`, making its directories.
void WriteFile(const std::string& name, const std::string& text);
// The bytes of the file ("" when it cannot be read).
std::string ReadFile(const std::string& name);
// True when the name exists (any kind of file; a symbolic link is not followed).
bool Exists(const std::string& name);
// Every entry below dir, by its name relative to dir.
std::set<std::string> FileTree(const std::string& dir);

}  // namespace qltest
