// Helpers shared by the fuzz targets: a finding aborts with a line that says
// what was wrong, and scratch files live in a directory of the target's own.
// (Runs that end the program: fuzz/exit_trap.h.)
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz {

// A finding: the target's name, what was wrong and the detail, then abort
// (libFuzzer keeps the input).
inline void Check(bool ok, const char* target, const char* what, const std::string& detail = "") {
  if (!ok) {
    std::fprintf(stderr, "%s fuzz: %s %s\n", target, what, detail.c_str());
    std::abort();
  }
}

// A fresh directory ql-fuzz-NAME-XXXXXX, removed when the target ends. It
// lives in /dev/shm (memory) where there is one: targets that write a file
// per input would otherwise wait on the disk, since ext4 flushes a file
// that is rewritten from empty when it is closed.
inline std::string ScratchDir(const char* name) {
  static std::string dir;
  std::error_code ec;
  std::string base = std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp";
  std::string tmpl = base + "/ql-fuzz-" + name + "-XXXXXX";
  dir = mkdtemp(tmpl.data());
  std::atexit([] { std::filesystem::remove_all(dir); });
  return dir;
}

}  // namespace fuzz
