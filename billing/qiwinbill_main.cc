// QIWINBILL, the billing launcher: loads the billing library, starts its
// billing with the program's arguments and waits, printing nothing of its
// own, until either the user "closes the icon" (SIGTERM, SIGINT or SIGHUP)
// or the library tells it that its work has ended (SIGUSR1 queued by the
// library to this process, carrying its result). Either way BillEnd is
// called exactly once, and the program ends with the library's result: 0
// when it billed (or stopped at a clean point on request).
//
// A second closing signal while BillEnd waits for the library to reach its
// clean point ends the launcher at once (exit code 3), as it does the
// suite's other programs; the billing's record in the dataset lets the next
// run finish the job.
//
// Exit codes: 0 billed; 1 the library or one of its calls cannot be loaded
// (or the library refused the command line); 3 ended at once by a second
// closing signal; the library's others are in qibill/bill_status.h.
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "billing/bill_library.h"

namespace {

constexpr int kExitNoLibrary = 1;
constexpr int kExitClosedTwice = 3;

std::string ProgramDir() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  std::string exe(buf, static_cast<size_t>(n));
  return exe.substr(0, exe.rfind('/') + 1);
}

// The library's end signal: SIGUSR1 queued by this very process.
bool FromLibrary(const siginfo_t& info) {
  return info.si_signo == SIGUSR1 && info.si_code == SI_QUEUE && info.si_pid == ::getpid();
}

}  // namespace

int main(int argc, char** argv) {
  // Blocked before anything starts, in every thread the library makes:
  // the signals wait here for sigwaitinfo, also one that comes early.
  sigset_t signals;
  sigemptyset(&signals);
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGUSR1}) sigaddset(&signals, sig);
  sigprocmask(SIG_BLOCK, &signals, nullptr);

  std::string path = BillLibraryPath(std::getenv("QIBILL_LIBRARY"), ProgramDir());
  BillLibrary library;
  std::string error;
  if (!LoadBillLibrary(path, &library, &error)) {
    std::fprintf(stderr, "QIWINBILL: %s\n", error.c_str());
    return kExitNoLibrary;
  }
  library.start(JoinArguments(argc, argv).c_str());

  int status = 0;
  bool closed = false;
  for (;;) {
    siginfo_t info;
    int sig = sigwaitinfo(&signals, &info);
    if (sig < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (sig != SIGUSR1) {  // the icon is closed
      closed = true;
      break;
    }
    if (FromLibrary(info)) {
      status = info.si_value.sival_int;
      break;
    }
    // A SIGUSR1 from elsewhere means nothing here.
  }
  if (closed) {
    // While BillEnd waits: a second closing signal ends the launcher at once.
    std::thread([] {
      sigset_t closing;
      sigemptyset(&closing);
      for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&closing, sig);
      while (sigwaitinfo(&closing, nullptr) < 0 && errno == EINTR) {
      }
      _exit(kExitClosedTwice);
    }).detach();
  }
  library.end();
  // The work may have ended (with its result) while the icon was closed.
  sigset_t done;
  sigemptyset(&done);
  sigaddset(&done, SIGUSR1);
  timespec now = {0, 0};
  for (;;) {
    siginfo_t info;
    int sig = sigtimedwait(&done, &info, &now);
    if (sig < 0 && errno != EINTR) break;  // nothing more pending
    if (sig > 0 && FromLibrary(info)) status = info.si_value.sival_int;
  }
  return status;
}
