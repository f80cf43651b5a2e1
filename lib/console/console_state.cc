// Program-wide console state, the exit sequence and the "window closed"
// signals.
#include "lib/console/console_state.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

volatile std::sig_atomic_t g_close_signals = 0;

namespace {

ConsoleState* g_state = nullptr;
ExitTrap g_exit_trap = nullptr;

// Never destroyed: exit handlers and late writers may still print while the
// process ends.
void FinishAtExit() {
  ConsoleState& st = Console();
  if (st.finished) return;
  st.finished = true;
  st.presenter->Finish(st.screen, st.shown, st.program_name, false);
}

// A pipe the close signal writes into, so that a wait for input that
// starts just after the signal (between the program's check of the flag and
// its poll) still wakes at once. Never read: once closed, every wait ends.
int g_close_pipe[2] = {-1, -1};

void OnCloseSignal(int) {
  if (g_close_signals > 0) {
    // The second signal ends the run at once.
    if (g_state && g_state->presenter) g_state->presenter->EmergencyRestore();
    ::_exit(kExitAbort);
  }
  g_close_signals = 1;
  if (g_close_pipe[1] >= 0) {
    int saved = errno;
    ssize_t ignored = ::write(g_close_pipe[1], "x", 1);
    (void)ignored;
    errno = saved;
  }
}

}  // namespace

ConsoleState& Console() {
  if (!g_state) {
    g_state = new ConsoleState;
    const char* mode = std::getenv("QL_CONSOLE");
    bool plain = (mode && std::strcmp(mode, "plain") == 0) || !::isatty(0) || !::isatty(1);
    g_state->presenter = plain ? MakePlainPresenter() : MakeTerminalPresenter();
    g_state->screen.on_row_left = [](int row) {
      g_state->presenter->RowLeft(g_state->screen, row, g_state->shown);
    };
    // A program that ends without ExitProgram still completes its transcript
    // and gets its terminal back.
    std::atexit(FinishAtExit);
  }
  return *g_state;
}

char* ProgramName() { return Console().program_name; }

void AddExitHandler(ExitHandler handler, void* ctx) {
  if (handler) Console().exit_handlers.push_back({handler, ctx});
}

void SetWaitHook(WaitHook hook, void* ctx) {
  ConsoleState& st = Console();
  st.wait_hook = hook;
  st.wait_ctx = ctx;
}

void BeforeWait() {
  ConsoleState& st = Console();
  if (st.wait_hook) st.wait_hook(st.wait_ctx);
}

void SetMayShow() { Console().may_show = true; }
bool ScreenShown() { return Console().shown; }
bool ConsoleIsTerminal() { return Console().presenter->IsTerminal(); }
const ScreenBuf& CurrentScreen() { return Console().screen; }
void ConsoleSetInput(int fd) { Console().presenter->SetInput(fd); }

void ConsoleHandOver() {
  ConsoleState& st = Console();
  std::fflush(nullptr);
  st.presenter->Suspend(st.shown);
}

void ConsoleTakeBack() {
  ConsoleState& st = Console();
  st.presenter->Resume(st.screen, st.shown);
}

bool WindowClosed() { return g_close_signals > 0; }

void PumpPoint() {
  if (g_close_signals > 0) ExitProgram(kExitAbort);
}

void ExitProgram(int code) {
  ConsoleState& st = Console();
  st.exit_code = code;
  // Each handler is taken off the list before it runs, so a handler that
  // exits again (FatalMsg while closing) does not run twice: the nested
  // call runs the rest and ends the process with its own code.
  while (!st.exit_handlers.empty()) {
    ConsoleState::Handler h = st.exit_handlers.back();
    st.exit_handlers.pop_back();
    h.fn(h.ctx);
  }
  if (g_exit_trap) {
    g_exit_trap(st.exit_code);
    std::abort();  // a trap must not return
  }
  if (!st.finished) {
    st.finished = true;
    // A closed window (signal) does not wait for the "   Exiting ..." box.
    st.presenter->Finish(st.screen, st.shown, st.program_name, g_close_signals == 0);
  }
  std::fflush(nullptr);
  std::exit(st.exit_code);
}

void SetExitTrap(ExitTrap trap) { g_exit_trap = trap; }

int WaitInput(int fd, int timeout_ms) {
  struct pollfd p[2] = {{fd, POLLIN, 0}, {g_close_pipe[0], POLLIN, 0}};
  if (g_close_signals > 0) return kKeyInterrupted;
  int rc = ::poll(p, g_close_pipe[0] >= 0 ? 2 : 1, timeout_ms);
  if (rc < 0) return errno == EINTR ? kKeyInterrupted : kKeyEnd;
  if (g_close_signals > 0) return kKeyInterrupted;
  return rc == 0 ? 0 : 1;
}

void InstallCloseSignals() {
  if (g_close_pipe[0] < 0 && ::pipe2(g_close_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
    g_close_pipe[0] = g_close_pipe[1] = -1;
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnCloseSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a blocking read returns to notice the close
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
}
