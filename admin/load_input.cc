#include "admin/load_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kBlock = 1 << 16;

// pread from `at`, retried on EINTR: the bytes read, 0 at the end, -1 on error.
ssize_t ReadAt(int fd, char* buf, size_t size, off_t at) {
  for (;;) {
    ssize_t n = pread(fd, buf, size, at);
    if (n >= 0 || errno != EINTR) return n;
  }
}

// An unlinked temporary file holding all of standard input. -1 on failure.
int SpoolStandardInput(std::string* error) {
  const char* dir = std::getenv("TMPDIR");
  std::string path = std::string(dir != nullptr && *dir ? dir : "/tmp") + "/qladmin-load.XXXXXX";
  std::vector<char> name(path.begin(), path.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) {
    *error = "cannot keep standard input in a temporary file (" + std::string(name.data()) +
             "): " + std::strerror(errno);
    return -1;
  }
  unlink(name.data());
  std::vector<char> buf(kBlock);
  for (;;) {
    ssize_t n = read(0, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = std::string("cannot read standard input: ") + std::strerror(errno);
      close(fd);
      return -1;
    }
    if (n == 0) return fd;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(fd, buf.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        *error = "cannot keep standard input in a temporary file: " + std::string(std::strerror(errno));
        close(fd);
        return -1;
      }
      done += w;
    }
  }
}

}  // namespace

// The file from start_ on, read with pread (the scans read the same
// descriptor at their own offsets).
class LoadInput::Buffer : public std::streambuf {
 public:
  Buffer(int fd, off_t at) : fd_(fd), at_(at), data_(kBlock) {}

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    ssize_t n = fd_ < 0 ? 0 : ReadAt(fd_, data_.data(), data_.size(), at_);
    if (n <= 0) return traits_type::eof();
    at_ += n;
    setg(data_.data(), data_.data(), data_.data() + n);
    return traits_type::to_int_type(*gptr());
  }

 private:
  int fd_;
  off_t at_;
  std::vector<char> data_;
};

LoadInput::LoadInput() : buffer_(std::make_unique<Buffer>(-1, 0)), stream_(buffer_.get()) {}

LoadInput::~LoadInput() {
  if (fd_ >= 0 && fd_ != 0) close(fd_);
}

int LoadInput::Open(const std::string& name, std::string* error) {
  struct stat st;
  if (name == "-") {
    if (fstat(0, &st) == 0 && S_ISREG(st.st_mode)) {
      fd_ = 0;
      start_ = lseek(0, 0, SEEK_CUR);
      if (start_ < 0) start_ = 0;
    } else if ((fd_ = SpoolStandardInput(error)) < 0) {
      return 200;
    }
  } else {
    // A directory opens but reads as nothing; say what it is.
    if (stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      *error = "cannot open " + name + ": it is a directory";
      return 200;
    }
    fd_ = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
      *error = "cannot open " + name;
      return 200;
    }
  }
  buffer_ = std::make_unique<Buffer>(fd_, start_);
  stream_.rdbuf(buffer_.get());
  stream_.clear();
  return 0;
}

void LoadInput::ScanColumn(size_t column,
                           const std::function<bool(int, std::string_view)>& visit) const {
  if (fd_ < 0) return;
  // The rules of CsvReader (admin/csv.cc), for the rows it accepts: a row
  // ends at a LF or CRLF outside quotes; inside quotes a doubled quote is a
  // quote, and a CRLF is one LF when the file's first row ended with CRLF;
  // an empty line (one empty field) is no row.
  std::vector<char> buf(kBlock);
  off_t at = start_;
  bool header = true;  // the first row is the header
  int line = 1, rowLine = 1;
  size_t field = 0, firstLength = 0;  // fields ended in the row; what field 0 holds
  bool quoted = false, quoteSeen = false, fieldStart = true, pendingCR = false;
  bool rowEndSeen = false, crlfRows = false;
  std::string value;
  auto add = [&](char c) {
    if (field == 0) ++firstLength;
    if (field == column) value += c;
  };
  auto endRow = [&]() {
    bool go = true;
    if (header) {
      header = false;
    } else if (field > 0 || firstLength > 0) {
      go = visit(rowLine, field >= column ? std::string_view(value) : std::string_view());
    }
    field = firstLength = 0;
    value.clear();
    quoted = quoteSeen = false;
    fieldStart = true;
    rowLine = line;
    return go;
  };
  for (;;) {
    ssize_t n = ReadAt(fd_, buf.data(), buf.size(), at);
    if (n <= 0) break;
    at += n;
    for (ssize_t i = 0; i < n; ++i) {
      char c = buf[static_cast<size_t>(i)];
      if (pendingCR) {  // a CR: dropped before a LF that ends a row (or, inside quotes, a CRLF row file's LF)
        pendingCR = false;
        if (c != '\n') {
          add('\r');
          if (!quoted) fieldStart = false;
        } else if (!quoted && !rowEndSeen) {
          crlfRows = true;
        }
      }
      if (quoteSeen) {  // a quote inside quotes: doubled, or the closing one
        quoteSeen = false;
        if (c == '"') {
          add('"');
          continue;
        }
        quoted = false;
      }
      if (quoted) {
        if (c == '"') {
          quoteSeen = true;
          continue;
        }
        if (c == '\r' && crlfRows) {
          pendingCR = true;
          continue;
        }
        if (c == '\n') ++line;
        add(c);
        continue;
      }
      if (c == '\r') {
        pendingCR = true;
        continue;
      }
      if (c == '\n') {
        ++line;
        rowEndSeen = true;
        if (!endRow()) return;
        continue;
      }
      if (c == ',') {
        ++field;
        fieldStart = true;
        continue;
      }
      if (c == '"' && fieldStart) {
        quoted = true;
        fieldStart = false;
        continue;
      }
      fieldStart = false;
      add(c);
    }
  }
  if (pendingCR) add('\r');
  if (header || field > 0 || firstLength > 0 || quoted) endRow();
}
