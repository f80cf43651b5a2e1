// Presenter: how the screen model reaches the user (internal to
// lib/console). The console owns one; see console.h for the two kinds.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "lib/console/screen.h"

// Results of reading keys and lines besides a key itself.
constexpr int kKeyNone = -1;         // no key waiting (poll)
constexpr int kKeyEnd = -2;          // end of input: no key will ever come
constexpr int kKeyInterrupted = -3;  // a signal arrived while waiting

// Waits until fd has input: 1 it has (or is at its end), 0 nothing within
// timeout_ms (-1: no limit), kKeyInterrupted once a close signal has
// arrived - also one that came just before the wait began, which a wait on
// fd alone would sleep through - and kKeyEnd when fd cannot be waited on.
int WaitInput(int fd, int timeout_ms);

class Presenter {
 public:
  virtual ~Presenter() = default;
  virtual bool IsTerminal() const = 0;
  // The screen shows for the first time: draw it all.
  virtual void Show(const ScreenBuf& screen) = 0;
  // Rows changed after the screen was shown.
  virtual void Draw(const ScreenBuf& screen, const ScreenBuf::Changed& changed) = 0;
  // The cursor is about to leave `row` (shown or not).
  virtual void RowLeft(const ScreenBuf& screen, int row, bool shown) = 0;
  // Right before / after the screen model is cleared.
  virtual void BeforeClear(const ScreenBuf& screen, bool shown) = 0;
  virtual void AfterClear(const ScreenBuf& screen, bool shown) = 0;
  virtual void Bell() = 0;
  // The next key: a key >= 0, or kKeyNone (only when !wait), kKeyEnd,
  // kKeyInterrupted.
  virtual int NextKey(bool wait) = 0;
  // One typed line, at most max_bytes bytes: 1 a line, kKeyEnd, or
  // kKeyInterrupted.
  virtual int ReadLine(const ScreenBuf& screen, std::string& line, std::size_t max_bytes) = 0;
  // End of the run: the "   Exiting ..." box when shown (waiting for a key
  // when `wait`), then the terminal restored / the transcript completed.
  virtual void Finish(const ScreenBuf& screen, bool shown, const char* title, bool wait) = 0;
  // From a signal handler: put the terminal back, async-signal-safe only.
  virtual void EmergencyRestore() {}
  // Another program is about to use the terminal (Suspend: the terminal as
  // it was before the screen showed, everything written so far flushed) and
  // has ended (Resume: the screen shown again, drawn whole).
  virtual void Suspend(bool shown) = 0;
  virtual void Resume(const ScreenBuf& screen, bool shown) = 0;
  // Where keys and lines are read.
  virtual void SetInput(int fd) = 0;
};

std::unique_ptr<Presenter> MakePlainPresenter();
std::unique_ptr<Presenter> MakeTerminalPresenter();

// Reads keys and lines from a file descriptor (plain presenter). Lines end
// at "\n" (a "\r" before it is dropped); a key is the first character of a
// line, an empty line gives 13.
class LineInput {
 public:
  explicit LineInput(int fd) : fd_(fd) {}
  void SetFd(int fd) {
    fd_ = fd;
    buf_.clear();
    eof_ = false;
  }
  // 1 with the line (without its end), kKeyEnd, kKeyInterrupted.
  int GetLine(std::string& line);

 private:
  int fd_;
  std::string buf_;
  bool eof_ = false;
};
