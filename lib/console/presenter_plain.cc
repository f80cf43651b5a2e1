// The plain presenter: a transcript on standard output for pipes, cron and
// CI. Each screen row is written once, when the cursor leaves it (or at the
// end), so a log of a batch run reads like the screen did; rows left while
// the screen was still hidden wait until it shows (and are dropped if it
// never does or the screen is cleared first).
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "lib/console/presenter.h"
#include "lib/charset/utf8.h"

int LineInput::GetLine(std::string& line) {
  for (;;) {
    std::size_t nl = buf_.find('\n');
    if (nl != std::string::npos) {
      line.assign(buf_, 0, nl);
      buf_.erase(0, nl + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return 1;
    }
    if (eof_) {
      if (buf_.empty()) return kKeyEnd;
      line.swap(buf_);  // a last line without its end
      buf_.clear();
      return 1;
    }
    int ready = WaitInput(fd_, -1);
    if (ready == kKeyInterrupted) return ready;
    char chunk[4096];
    ssize_t n = ready == 1 ? ::read(fd_, chunk, sizeof chunk) : -1;
    if (n < 0) {
      if (errno == EINTR) return kKeyInterrupted;
      eof_ = true;
    } else if (n == 0) {
      eof_ = true;
    } else {
      buf_.append(chunk, static_cast<std::size_t>(n));
    }
  }
}

namespace {

class PlainPresenter : public Presenter {
 public:
  bool IsTerminal() const override { return false; }

  void Show(const ScreenBuf&) override {
    for (const std::string& row : waiting_) WriteRow(row);
    waiting_.clear();
  }
  void Draw(const ScreenBuf&, const ScreenBuf::Changed&) override {}

  void RowLeft(const ScreenBuf& screen, int row, bool shown) override {
    if (shown)
      WriteRow(screen.RowTextTrimmed(row));
    else
      waiting_.push_back(screen.RowTextTrimmed(row));
  }

  void BeforeClear(const ScreenBuf& screen, bool shown) override {
    if (!shown) {
      waiting_.clear();
      return;
    }
    // The cursor leaves its row for good: rows below it are always blank.
    if (!screen.RowBlank(screen.row())) WriteRow(screen.RowTextTrimmed(screen.row()));
  }
  void AfterClear(const ScreenBuf&, bool) override {}
  void Bell() override {}

  int NextKey(bool wait) override {
    if (!wait) return kKeyNone;  // piped answers are for questions only
    std::string line;
    int rc = input_.GetLine(line);
    if (rc != 1) return rc;
    if (line.empty()) return 13;
    std::size_t len;
    return static_cast<int>(Utf8Decode(line, &len));
  }

  int ReadLine(const ScreenBuf&, std::string& line, std::size_t max_bytes) override {
    int rc = input_.GetLine(line);
    if (rc != 1) return rc;
    line.resize(Utf8CutBytes(line, max_bytes));
    return 1;
  }

  void Finish(const ScreenBuf& screen, bool shown, const char*, bool) override {
    if (shown && !screen.RowBlank(screen.row())) WriteRow(screen.RowTextTrimmed(screen.row()));
    waiting_.clear();
    std::fflush(stdout);
  }

  // The rows left so far are written; the program's own output follows them.
  void Suspend(bool) override { std::fflush(stdout); }
  void Resume(const ScreenBuf&, bool) override {}

  void SetInput(int fd) override { input_.SetFd(fd); }

 private:
  static void WriteRow(const std::string& row) {
    std::fwrite(row.data(), 1, row.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
  std::vector<std::string> waiting_;
  LineInput input_{0};
};

}  // namespace

std::unique_ptr<Presenter> MakePlainPresenter() { return std::make_unique<PlainPresenter>(); }
