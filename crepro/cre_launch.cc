// Starting the other program. There is no shell in between: the words are
// an argument vector for posix_spawnp, which finds the program on PATH the
// way a shell does, so no path or argument is ever read as shell syntax.
// The program gets the terminal (or the transcript's output) and the
// standard input as they are, and its signals at their defaults; the
// launcher ignores interrupts typed at the terminal while it waits (they
// are the program's), as system() does.
#include "crepro/cre_launch.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "crepro/file_copy.h"
#include "lib/console/console.h"
#include "lib/charset/utf8.h"
#include "lib/engine/dataset.h"
#include "qlwin/qlwin.h"

extern char** environ;

namespace {

constexpr int kHandlesListed = 20;

// The private directory of CP1 and CP2, and the copies made in it.
std::string g_copyDir;
std::vector<std::string> g_copies;

std::size_t Chars(const std::string& s) { return Utf8CharCount(s); }

// A new private directory (mode 0700) in $TMPDIR or /tmp. ENDS THE RUN
// like a failed copy when it cannot be made.
const std::string& CopyDir(const char* firstCopy) {
  if (!g_copyDir.empty()) return g_copyDir;
  const char* tmp = std::getenv("TMPDIR");
  std::string templ = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                      "/qlcrepro.XXXXXX";
  if (::mkdtemp(templ.data()) == nullptr) {
    PrintMsg("Cannot make a directory for %s in %s.  (%d)\n", firstCopy,
             templ.substr(0, templ.rfind('/')).c_str(), errno);
    return g_copyDir;
  }
  g_copyDir = templ;
  return g_copyDir;
}

// Copies the file at `path` to `name` (CP1, CP2) in the private directory
// and puts the copy's path in its place. ENDS THE RUN with exit code 1 when
// the copy fails.
void ShortCopy(std::string& path, const char* name) {
  const std::string& dir = CopyDir(name);
  std::string copy = dir.empty() ? std::string(name) : dir + "/" + name;
  if (dir.empty() || FileCopy(path.c_str(), copy.c_str(), StdOut) != kDone) {
    PrintMsg("Copying %s to %s failed.  Program aborted.\n", path.c_str(), copy.c_str());
    ExitProgram(kExitUsage);
  }
  g_copies.push_back(copy);
  path = copy;
}

void DebugWords(const LaunchWords& w, const char* program) {
  PrintMsg(w.batch ? "Right before second execlp call (for a batch file).\n"
                   : "Right before first spawnvp call (for an executable).\n");
  PrintMsg("argc:  %d    start_extra_arg:  %d\n", static_cast<int>(w.words.size()), w.firstExtra);
  PrintMsg("\nargvv....\n");
  for (std::size_t i = 0; i < w.words.size(); ++i)
    PrintMsg("cur_arg:  %d    str:  %s\n", static_cast<int>(i), w.words[i].c_str());
  PrintMsg("command: %s    cp: %s\n\n", program, w.command.c_str());
}

// Starts the words and waits for the program's end. 0 with *status, or
// the start's error number. A close signal while it runs is passed on to
// the program (once); the caller ends the run after the wait.
int SpawnAndWait(const LaunchWords& w, int* status) {
  std::vector<char*> argv;
  for (const std::string& word : w.words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&defaults, sig);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  struct sigaction ignore = {}, oldInt = {}, oldQuit = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);

  pid_t pid = -1;
  int rc = posix_spawnp(&pid, w.command.c_str(), nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  if (rc == 0) {
    // A close signal is passed on to the program, also one that came while
    // it was being started (before the wait that it would have interrupted).
    bool told = false;
    for (;;) {
      if (WindowClosed() && !told) {
        ::kill(pid, SIGTERM);
        told = true;
      }
      if (::waitpid(pid, status, 0) >= 0 || errno != EINTR) break;
    }
  }
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  return rc;
}

// The line about a start that failed or a program that ended badly; none
// for a clean end.
void ShowOutcome(const char* program, const LaunchOutcome& o) {
  if (!o.started)
    PrintMsg("Cannot execute %s.  Err=%d\n", program, o.error);
  else if (WIFEXITED(o.status) && WEXITSTATUS(o.status) != 0)
    PrintMsg("%s ended with exit code %d.\n", program, WEXITSTATUS(o.status));
  else if (WIFSIGNALED(o.status))
    PrintMsg("%s was ended by signal %d.\n", program, WTERMSIG(o.status));
}

}  // namespace

bool IsBatchName(const char* program) {
  std::string upper;
  for (const char* p = program; *p != '\0'; ++p)
    upper += (*p >= 'a' && *p <= 'z') ? static_cast<char>(*p - 'a' + 'A') : *p;
  return upper.find(".BAT") != std::string::npos;
}

LaunchWords BuildWords(const char* program, const std::string& first, const std::string& second,
                       const std::string& newPath, char** extra, int extraCount,
                       const char* comspec) {
  LaunchWords w;
  w.batch = IsBatchName(program);
  std::size_t paths = Chars(first) + Chars(second) + Chars(newPath);
  if (w.batch) {
    bool processor = comspec != nullptr && *comspec != '\0';
    w.command = processor ? comspec : "/bin/sh";
    w.words.push_back(w.command);
    if (processor) w.words.push_back("/c");
    w.measured = Chars(program) + paths + 8;
  } else {
    w.command = program;
    w.measured = paths + 4;
  }
  w.words.push_back(program);
  w.words.push_back(first);
  if (!second.empty()) w.words.push_back(second);
  w.words.push_back(newPath);
  w.firstExtra = static_cast<int>(w.words.size());
  for (int i = 0; i < extraCount; ++i) w.words.push_back(extra[i]);
  return w;
}

LaunchOutcome RunProgram(CreRun& run) {
  PrintMsg("\n\nRunning %s.\n\n", run.program);
  std::string first = run.nativePath[kSlotFirst];
  std::string second = run.hasSecond ? run.nativePath[kSlotSecond] : std::string();
  const std::string& newPath = run.nativePath[kSlotNew];
  const char* comspec = std::getenv("COMSPEC");
  LaunchWords w =
      BuildWords(run.program, first, second, newPath, run.extra, run.extraCount, comspec);
  if (w.measured >= kCommandLineLimit) {
    ShortCopy(first, "CP1");
    if (run.hasSecond) ShortCopy(second, "CP2");
    w = BuildWords(run.program, first, second, newPath, run.extra, run.extraCount, comspec);
    if (w.measured >= kCommandLineLimit) {
      PrintMsg("The command line was too long.\nThe program %s will not run.\n", run.program);
      ExitProgram(kExitUsage);
    }
  }
  if (g_program.debug) DebugWords(w, run.program);

  LaunchOutcome outcome;
  ConsoleHandOver();
  int rc = SpawnAndWait(w, &outcome.status);
  ConsoleTakeBack();
  outcome.started = rc == 0;
  outcome.error = rc;
  if (WindowClosed()) ExitProgram(kExitAbort);
  return outcome;
}

void WaitProgram(CreRun& run, const LaunchOutcome& outcome) {
  if (ConsoleIsTerminal()) {
    // The program may have handed its work to another process: the user
    // says when it is done.
    ClearScreen();
    ShowOutcome(run.program, outcome);
    PrintMsg("\n\n\n\n\nPress a key when %s has completed.", run.program);
    GetKey(kKeyNoEcho);
  } else {
    ShowOutcome(run.program, outcome);
  }
  OpenDataset(g_program.data, &g_program.datasetOpen, g_program.strdir, nullptr, g_program.user,
              kHowFatal, StdErr);
}

int CompleteFiles(const CreRun& run) {
  int failed = 0;
  for (const PathRequest& r : run.request) {
    if (r.doc == 0) continue;
    int rc = EngCallOam(r.completion, r.doc, r.version, nullptr, "QLCrePro", 0);
    if (rc != kEngOk) {
      PrintMsg("Error calling OAM %d for doc %lu ver %d.\n", r.completion,
               static_cast<unsigned long>(r.doc), r.version);
      ReportEngError(rc, StdOut);
      ++failed;
    }
  }
  return failed;
}

void ListOpenHandles() {
  int open = 0;
  for (int fd = 0; fd < kHandlesListed; ++fd) {
    bool isOpen = ::lseek(fd, 0, SEEK_CUR) >= 0 || errno != EBADF;
    PrintMsg("%s", isOpen ? "O" : ".");
    if (isOpen) ++open;
  }
  PrintMsg("    %d open files.\n", open);
}

void RemoveShortCopies() {
  for (const std::string& copy : g_copies) ::unlink(copy.c_str());
  g_copies.clear();
  if (!g_copyDir.empty()) ::rmdir(g_copyDir.c_str());
  g_copyDir.clear();
}
