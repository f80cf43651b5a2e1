/*
 * Owns the descriptor and the exclusive lock of the billing file for one run. Open must return
 * kOpened before Size, Append, Truncate or Sync is called, since they use fd_ unchecked. Append
 * and Truncate change the file, and Sync then makes the change durable. Close, also run by the
 * destructor, gives up descriptor and lock together.
 */
#include "qibill/bill_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace bill {

namespace {

// Reads errno, so it must run before another call can change it.
std::string Reason(const std::string& what, const std::string& path) {
  return what + " the billing file " + path + ": " + std::strerror(errno);
}

}  // namespace

BillFile::~BillFile() { Close(); }

void BillFile::Close() {
  if (fd_ >= 0) ::close(fd_);  // the lock goes with the descriptor
  fd_ = -1;
  created_ = false;
}

BillFile::OpenResult BillFile::Open(const std::string& path, bool create, std::string* error) {
  Close();
  path_ = path;
  // O_APPEND makes each write land at the current end, also after Truncate; O_CLOEXEC keeps
  // programs started by this one from holding the descriptor and its lock.
  int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY;
  int fd = ::open(path.c_str(), flags);
  if (fd < 0 && errno == ENOENT && create) {
    // With O_EXCL, created_ is set only when this call made the file, which Sync relies on.
    fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) created_ = true;
    else if (errno == EEXIST) fd = ::open(path.c_str(), flags);  // another run made it just now
  }
  if (fd < 0) {
    if (errno == ENOENT && !create) return kMissing;
    *error = Reason("Cannot open", path);
    return kFailed;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = "The billing file " + path + " is not a regular file.";
    ::close(fd);
    return kFailed;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    bool locked = errno == EWOULDBLOCK;
    if (!locked) *error = Reason("Cannot lock", path);
    ::close(fd);
    return locked ? kLocked : kFailed;
  }
  fd_ = fd;
  return kOpened;
}

int64_t BillFile::Size(std::string* error) {
  struct stat st;
  if (::fstat(fd_, &st) != 0) {
    *error = Reason("Cannot read the size of", path_);
    return -1;
  }
  return static_cast<int64_t>(st.st_size);
}

bool BillFile::Append(const char* data, size_t n, std::string* error) {
  // write may take fewer bytes than asked, so the loop goes on with the rest; after a failure the
  // part already written stays in the file.
  while (n > 0) {
    ssize_t w = ::write(fd_, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      *error = Reason("Cannot write", path_);
      return false;
    }
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

bool BillFile::Truncate(int64_t size, std::string* error) {
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
    *error = Reason("Cannot shorten", path_);
    return false;
  }
  return true;
}

bool BillFile::Sync(std::string* error) {
  if (::fsync(fd_) != 0) {
    *error = Reason("Cannot sync", path_);
    return false;
  }
  // A new file's name lives in its directory, which needs its own fsync; once that succeeds, later
  // calls skip it.
  if (created_) {
    size_t slash = path_.rfind('/');
    std::string dir = slash == 0 ? "/" : path_.substr(0, slash);
    int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0 || ::fsync(d) != 0) {
      *error = Reason("Cannot sync the directory of", path_);
      if (d >= 0) ::close(d);
      return false;
    }
    ::close(d);
    created_ = false;
  }
  return true;
}

}  // namespace bill
