// Program start: one running copy per program and user, the presenter, the
// close signals, then the program's main routine.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lib/console/console_state.h"
#include "lib/charset/utf8.h"

namespace {

std::string LockDirectory() {
  for (const char* var : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    const char* dir = std::getenv(var);
    if (dir && *dir) return dir;
  }
  return "/tmp";
}

// True when another copy holds the lock. The lock file is per user (the
// uid is in its name, for a shared /tmp), opened without following a
// symbolic link; the lock goes with the process. When the file cannot be
// made at all the run goes on unguarded.
bool AnotherCopyRuns(const char* name) {
  std::string path = LockDirectory() + "/quillon-" + std::to_string(::getuid()) + "-" + name + ".lock";
  int fd = ::open(FileSystemName(path.c_str()), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return false;  // fd stays open: the lock is held
  bool busy = errno == EWOULDBLOCK;
  ::close(fd);
  return busy;
}

// True when standard output and standard error are the same file (a
// terminal, or one log file for both): a line written to both would show
// twice.
bool SameOutputs() {
  struct stat out, err;
  if (::fstat(1, &out) != 0 || ::fstat(2, &err) != 0) return false;
  return out.st_dev == err.st_dev && out.st_ino == err.st_ino;
}

// The refusal goes to standard error and into the transcript (standard
// output), so that both a script's error log and its transcript say why
// nothing was done.
[[noreturn]] void RefuseSecondCopy(const char* name) {
  char msg[100];
  std::snprintf(msg, sizeof msg, "Cannot execute multiple copies of %s.", name);
  std::fprintf(stderr, "%s\n", msg);
  std::fflush(stderr);
  if (!SameOutputs()) {
    std::fprintf(stdout, "%s\n", msg);
    std::fflush(stdout);
  }
  std::_Exit(kExitAnotherCopy);
}

}  // namespace

int RunProgram(const char* name, int argc, char** argv, MainRoutine main_routine) {
  if (AnotherCopyRuns(name)) RefuseSecondCopy(name);
  ConsoleState& st = Console();
  CopyCut(st.program_name, sizeof st.program_name, name);
  InstallCloseSignals();
  ExitProgram(main_routine(argc, argv));
}
