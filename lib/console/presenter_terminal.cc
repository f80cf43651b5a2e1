// The terminal presenter: draws the 80 x 25 screen on the terminal's
// alternate screen with ANSI cursor addressing and reads keys from it.
// While the screen is shown the terminal is in non-canonical mode without
// echo (so typed keys neither disturb the screen nor wait for Enter;
// Ctrl+C still raises SIGINT, which the console treats as closing the
// window); keys are read only while the program waits or polls. At the end
// the terminal is restored and the final screen is printed into the normal
// scroll-back.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cerrno>
#include <cstring>

#include "lib/console/key_decoder.h"
#include "lib/console/presenter.h"
#include "lib/charset/utf8.h"

namespace {

constexpr const char kEnterAlt[] = "\x1b[?1049h\x1b[H\x1b[2J";
constexpr const char kLeaveAlt[] = "\x1b[0m\x1b[?25h\x1b[?1049l";

// Termios saved at show time, for the signal handler too.
struct termios g_saved;
volatile sig_atomic_t g_raw = 0;

void WriteAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

void AppendMove(std::string& out, int row, int col) {
  out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
}

// A cell as the terminal may safely get it: a malformed byte is shown as '?'
// (it would otherwise start an unknown sequence); a control character kept
// in the screen (a form feed between printed pages) as a blank, since the
// terminal would act on it and move the rest of the row.
void AppendCell(std::string& out, const Cell& c) {
  if (c.len == 1) {
    unsigned char b = static_cast<unsigned char>(c.bytes[0]);
    out += (b < 0x20 || b == 0x7F) ? ' ' : b >= 0x80 ? '?' : static_cast<char>(b);
  } else {
    out.append(c.bytes, c.len);
  }
}

class TerminalPresenter : public Presenter {
 public:
  bool IsTerminal() const override { return true; }

  void Show(const ScreenBuf& screen) override {
    have_saved_ = ::tcgetattr(in_fd_, &g_saved) == 0;
    EnterScreen(screen);
  }

  // The terminal as the user had it, for the other program; the settings
  // saved when the screen first showed are kept (whatever that program
  // leaves behind), so the end of the run restores the user's own.
  void Suspend(bool shown) override {
    if (shown) Restore();
  }
  void Resume(const ScreenBuf& screen, bool shown) override {
    if (shown) EnterScreen(screen);
  }

  void Draw(const ScreenBuf& screen, const ScreenBuf::Changed& ch) override {
    std::string out;
    int first = ch.scrolled ? 0 : ch.first;
    int last = ch.scrolled ? ScreenBuf::kRows - 1 : ch.last;
    for (int r = first; r <= last; ++r) AppendRow(out, screen, r);
    AppendCursor(out, screen);
    Emit(out);
  }

  void RowLeft(const ScreenBuf&, int, bool) override {}
  void BeforeClear(const ScreenBuf&, bool) override {}
  void AfterClear(const ScreenBuf& screen, bool shown) override {
    if (!shown) return;
    std::string out = "\x1b[H\x1b[2J";
    AppendCursor(out, screen);
    Emit(out);
  }
  void Bell() override { Emit("\a"); }

  int NextKey(bool wait) override {
    for (;;) {
      int k = decoder_.Next();
      if (k >= 0) return k;
      if (k == KeyDecoder::kNeedMore) {
        // The rest of an escape or UTF-8 sequence follows at once if it
        // comes at all; a lone ESC does not.
        int rc = ReadSome(50);
        if (rc == 0) {
          k = decoder_.Next(true);
          if (k >= 0) return k;
        } else if (rc < 0) {
          return rc;
        }
        continue;
      }
      int rc = ReadSome(wait ? -1 : 0);
      if (rc == 0) return wait ? kKeyEnd : kKeyNone;
      if (rc < 0) return rc;
    }
  }

  // The one-line edit field at the cursor: typing and Backspace work,
  // cursor keys and Delete do nothing (their sequences give no key), Enter
  // ends. No more than max_bytes bytes are taken, so what shows is what the
  // program gets.
  int ReadLine(const ScreenBuf& screen, std::string& line, std::size_t max_bytes) override {
    line.clear();
    DrawField(screen, line);
    for (;;) {
      int k = NextKey(true);
      if (k == kKeyInterrupted) return k;
      if (k == kKeyEnd) return line.empty() ? kKeyEnd : 1;
      if (k == 13 || k == 10) break;
      if (k == 8) {
        if (!line.empty()) {
          std::size_t pos = line.size() - 1;
          while (pos > 0 && (static_cast<unsigned char>(line[pos]) & 0xC0) == 0x80) --pos;
          line.erase(pos);
        }
      } else if (k >= 32 && k != 127) {
        std::string ch;
        Utf8Append(ch, static_cast<char32_t>(k));
        if (line.size() + ch.size() <= max_bytes)
          line += ch;
        else
          Bell();
      }
      DrawField(screen, line);
    }
    std::string out;
    AppendRow(out, screen, screen.row());  // the field goes, the row as it was
    AppendCursor(out, screen);
    Emit(out);
    return 1;
  }

  void Finish(const ScreenBuf& screen, bool shown, const char* title, bool wait) override {
    if (!shown) return;
    if (wait) {
      DrawExitBox(title);
      for (;;) {
        int k = NextKey(true);
        if (k >= 0 || k == kKeyEnd || k == kKeyInterrupted) break;
      }
    }
    Restore();
    // The final screen into the normal scroll-back.
    int last = ScreenBuf::kRows - 1;
    while (last >= 0 && screen.RowBlank(last)) --last;
    std::string out;
    for (int r = 0; r <= last; ++r) {
      std::string row;
      for (int c = 0; c < ScreenBuf::kCols; ++c) AppendCell(row, screen.at(r, c));
      row.erase(row.find_last_not_of(' ') + 1);
      out += row;
      out += '\n';
    }
    Emit(out);
  }

  void EmergencyRestore() override {
    if (g_raw) {
      ::tcsetattr(in_fd_, TCSAFLUSH, &g_saved);
      WriteAll(out_fd_, kLeaveAlt, sizeof kLeaveAlt - 1);
      g_raw = 0;
    }
  }

  void SetInput(int fd) override { in_fd_ = fd; }

 private:
  void Restore() {
    if (g_raw) {
      ::tcsetattr(in_fd_, TCSAFLUSH, &g_saved);
      g_raw = 0;
    }
    Emit(kLeaveAlt);
  }

  // Reads what is there: 1 bytes arrived, 0 none within timeout_ms (or end
  // of input), kKeyInterrupted, kKeyEnd (end of input while waiting).
  int ReadSome(int timeout_ms) {
    int rc = WaitInput(in_fd_, timeout_ms);
    if (rc <= 0) return rc;
    char buf[256];
    ssize_t n = ::read(in_fd_, buf, sizeof buf);
    if (n < 0) return errno == EINTR ? kKeyInterrupted : kKeyEnd;
    if (n == 0) return timeout_ms < 0 ? kKeyEnd : 0;
    decoder_.Feed(buf, static_cast<std::size_t>(n));
    return 1;
  }

  // Non-canonical, no echo (from the saved settings), the alternate screen
  // drawn whole.
  void EnterScreen(const ScreenBuf& screen) {
    if (have_saved_) {
      struct termios raw = g_saved;
      raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
      raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IXON);
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      ::tcsetattr(in_fd_, TCSAFLUSH, &raw);
      g_raw = 1;
    }
    std::string out = kEnterAlt;
    for (int r = 0; r < ScreenBuf::kRows; ++r) AppendRow(out, screen, r);
    AppendCursor(out, screen);
    Emit(out);
  }

  static void AppendRow(std::string& out, const ScreenBuf& screen, int r) {
    AppendMove(out, r, 0);
    int end = ScreenBuf::kCols;
    while (end > 0 && screen.at(r, end - 1) == Cell{}) --end;
    for (int c = 0; c < end; ++c) AppendCell(out, screen.at(r, c));
    out += "\x1b[K";
  }

  static void AppendCursor(std::string& out, const ScreenBuf& screen) {
    AppendMove(out, screen.row(), std::min(screen.col(), ScreenBuf::kCols - 1));
  }

  void DrawField(const ScreenBuf& screen, const std::string& line) {
    int row = screen.row();
    int col = std::min(screen.col(), ScreenBuf::kCols - 1);
    std::string out;
    AppendMove(out, row, 0);
    for (int c = 0; c < col; ++c) AppendCell(out, screen.at(row, c));
    // Scrolls horizontally: the end of a long line stays in view.
    std::size_t room = static_cast<std::size_t>(ScreenBuf::kCols - 1 - col);
    std::size_t chars = Utf8CharCount(line);
    std::string_view shown = line;
    if (chars > room) shown.remove_prefix(Utf8PrefixOfChars(line, chars - room));
    for (const Cell& c : CellsOf(shown)) AppendCell(out, c);
    out += "\x1b[K";
    Emit(out);
  }

  void DrawExitBox(const char* title) {
    const int width = 34, left = (ScreenBuf::kCols - width) / 2, top = 10;
    std::string t = std::string(" ") + (title ? title : "") + " ";
    t.resize(Utf8CutBytes(t, width - 4));
    std::string border = "+-" + t;
    int used = 2 + static_cast<int>(Utf8CharCount(t));
    border += std::string(static_cast<std::size_t>(std::max(0, width - 1 - used)), '-') + "+";
    auto line = [&](const std::string& text) {
      std::string s = "|" + text;
      s += std::string(static_cast<std::size_t>(width - 1 - static_cast<int>(Utf8CharCount(s))), ' ');
      return s + "|";
    };
    const std::string rows[] = {border, line(""), line("   Exiting ..."), line(""),
                                line("            [  OK  ]"),
                                "+" + std::string(width - 2, '-') + "+"};
    std::string out = "\x1b[7m";
    int r = top;
    for (const std::string& s : rows) {
      AppendMove(out, r++, left);
      out += s;
    }
    out += "\x1b[0m";
    AppendMove(out, top + 4, left + 14);
    Emit(out);
  }

  void Emit(const std::string& s) { WriteAll(out_fd_, s.data(), s.size()); }
  void Emit(const char* s) { WriteAll(out_fd_, s, std::strlen(s)); }

  int in_fd_ = 0;
  int out_fd_ = 1;
  bool have_saved_ = false;
  KeyDecoder decoder_;
};

}  // namespace

std::unique_ptr<Presenter> MakeTerminalPresenter() { return std::make_unique<TerminalPresenter>(); }
