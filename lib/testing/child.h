// Child processes for tests of code that ends the run (ExitProgram,
// FatalMsg) or must run without the parent's dataset.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace qltest {

// The result of a RunChild: its exit code (or -signal) and everything it
// wrote on standard output and standard error.
struct ChildResult {
  int code;
  std::string output;

  // True when the output holds text; the transcript wraps rows at 80
  // columns, so line ends are ignored on both sides.
  bool Has(const std::string& text) const;
};

// Runs body in a child process with standard input from /dev/null (or the
// file `input`) and standard output and error into one file, the screen
// shown as after the banner; the child ends with body's ExitProgram, or with
// ExitProgram(0) when body returns.
ChildResult RunChild(const std::function<void()>& body, const std::string& input = "/dev/null");

// Runs fn in a child process that ends with fn's result through _exit (no
// exit handlers); the parent must have no dataset open. Returns the code,
// 128 + signal when it was killed.
template <class Fn>
int InChild(Fn fn) {
  pid_t pid = fork();
  if (pid == 0) _exit(fn());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace qltest
