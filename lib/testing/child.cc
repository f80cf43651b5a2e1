/*
 * Forks a child whose output goes to a temporary file, waits for it to end, and returns its exit
 * status with the file's text, which can be searched regardless of line wrapping.
 */
#include "lib/testing/child.h"

#include <fcntl.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>

#include "lib/console/console.h"
#include "lib/testing/scratch.h"

namespace qltest {

namespace {
std::string Flat(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), '\n'), s.end());
  return s;
}
}  // namespace

bool ChildResult::Has(const std::string& text) const {
  return Flat(output).find(Flat(text)) != std::string::npos;
}

ChildResult RunChild(const std::function<void()>& body, const std::string& input) {
  char tmpl[] = "/tmp/qlt-out-XXXXXX";
  int out = mkstemp(tmpl);
  // Flushed before the fork, or the child would inherit the buffered text and write it again into
  // its own captured output.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int in = open(input.c_str(), O_RDONLY);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    ConsoleSetInput(0);
    SetMayShow();  // as after the banner: messages show
    body();
    ExitProgram(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(out);
  // A child killed by signal 9 gives code -9.
  ChildResult r{WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status), ReadFile(tmpl)};
  unlink(tmpl);
  return r;
}

}  // namespace qltest
