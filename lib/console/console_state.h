// The console's program-wide state (internal to lib/console).
#pragma once

#include <csignal>
#include <memory>
#include <vector>

#include "lib/console/console.h"
#include "lib/console/presenter.h"
#include "lib/console/screen.h"

struct ConsoleState {
  ScreenBuf screen;
  KeyBuf keys;
  std::unique_ptr<Presenter> presenter;
  char program_name[kProgramNameSize] = "";
  bool may_show = false;
  bool shown = false;
  bool finished = false;
  int status_length = 0;  // characters of the status line on screen
  int status_pad = 0;     // blanks written after it to erase a longer one
  struct Handler {
    ExitHandler fn;
    void* ctx;
  };
  std::vector<Handler> exit_handlers;
  int exit_code = 0;
  WaitHook wait_hook = nullptr;
  void* wait_ctx = nullptr;
};

// The state, created (and the presenter chosen) on first use.
ConsoleState& Console();

// Signals received ("window closed"); set by the signal handler.
extern volatile std::sig_atomic_t g_close_signals;

// Calls the wait hook before the console blocks for the user.
void BeforeWait();

// Installs the SIGINT/SIGTERM/SIGHUP handlers.
void InstallCloseSignals();
