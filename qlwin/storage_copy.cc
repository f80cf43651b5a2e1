#include "qlwin/storage_copy.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kTempPrefix = ".qltmp.";

std::atomic<unsigned> g_temp_counter{0};
// Set once the file system refused an anonymous file (O_TMPFILE).
std::atomic<bool> g_no_tmpfile{false};

std::string TempName(const std::string& name) {
  return std::string(kTempPrefix) + name + "." + std::to_string(getpid()) + "." +
         std::to_string(g_temp_counter.fetch_add(1));
}
// The device on which a reflink was refused; it is not tried there again.
std::atomic<dev_t> g_no_reflink_dev{static_cast<dev_t>(-1)};

int WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return 0;
}

int ReadWriteCopy(int in, int out, off_t from) {
  if (lseek(in, from, SEEK_SET) < 0 || lseek(out, from, SEEK_SET) < 0) return errno;
  std::vector<char> buf(128 * 1024);
  while (true) {
    ssize_t r = read(in, buf.data(), buf.size());
    if (r < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (r == 0) return 0;
    if (int rc = WriteAll(out, buf.data(), static_cast<size_t>(r))) return rc;
  }
}

int CopyData(int in, int out, const struct stat& st) {
  if (st.st_size == 0) return 0;
  if (g_no_reflink_dev.load() != st.st_dev) {
    if (ioctl(out, FICLONE, in) == 0) return 0;
    if (errno == EOPNOTSUPP || errno == EXDEV || errno == EINVAL || errno == ENOTTY)
      g_no_reflink_dev.store(st.st_dev);
  }
  off_t done = 0;
  while (true) {
    ssize_t n = copy_file_range(in, nullptr, out, nullptr,
                                static_cast<size_t>(st.st_size > done ? st.st_size - done : 65536),
                                0);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Not possible between these files: the plain way from where we are.
      if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
          errno == EBADF)
        return ReadWriteCopy(in, out, done);
      return errno;
    }
    if (n == 0) return 0;  // end of the source (it may have grown or shrunk)
    done += n;
  }
}

}  // namespace

bool IsStorageTempName(const std::string& name) { return name.rfind(kTempPrefix, 0) == 0; }

namespace {

// True when the regular files a and b hold the same bytes (read with pread,
// so neither descriptor's position moves). *rc receives a read error.
bool SameBytes(int a, int b, int* rc) {
  *rc = 0;
  struct stat sa, sb;
  if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) {
    *rc = errno;
    return false;
  }
  if (sa.st_size != sb.st_size) return false;
  std::vector<char> x(64 * 1024), y(64 * 1024);
  off_t at = 0;
  while (at < sa.st_size) {
    size_t want = static_cast<size_t>(std::min<off_t>(sa.st_size - at, x.size()));
    ssize_t n = pread(a, x.data(), want, at);
    ssize_t m = n > 0 ? pread(b, y.data(), static_cast<size_t>(n), at) : n;
    if (n < 0 || m < 0) {
      if (errno == EINTR) continue;
      *rc = errno;
      return false;
    }
    if (n == 0 || m != n) return false;  // one of them changed size meanwhile
    if (std::memcmp(x.data(), y.data(), static_cast<size_t>(n)) != 0) return false;
    at += n;
  }
  return true;
}

// What holds `name` in dir_fd already, compared with the source: 0 with
// *adopted = true for an identical regular file, ENOENT when the name is
// free, EEXIST for anything else (another file, a link, a directory).
int JudgeExisting(int in, int dir_fd, const std::string& name, bool* adopted) {
  *adopted = false;
  int fd = openat(dir_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return ENOENT;
    struct stat st;
    // A name that exists but cannot be opened as a file (a link, a socket...).
    if (fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
      return EEXIST;
    return ENOENT;
  }
  struct stat st;
  int rc = 0;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && SameBytes(in, fd, &rc)) *adopted = true;
  close(fd);
  if (rc != 0) return rc;
  return *adopted ? 0 : EEXIST;
}

int SyncDir(int dir_fd) {
  // An O_PATH descriptor cannot be synced; open the directory itself.
  int d = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d < 0) return errno;
  int rc = fsync(d) == 0 ? 0 : errno;
  close(d);
  return rc;
}

// An adopted file is made as durable as a new copy would be.
int SyncAdopted(int dir_fd, const std::string& name, const StorageCopyOptions& options) {
  if (options.sync_file) {
    int fd = openat(dir_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    int rc = fsync(fd) == 0 ? 0 : errno;
    close(fd);
    if (rc != 0) return rc;
  }
  return options.sync_dir ? SyncDir(dir_fd) : 0;
}

// Links the finished file into place under `name`, never over an existing
// one: the anonymous file `out` (temp empty) or the named temporary file
// `temp`. A name taken meanwhile is judged like one taken before the copy.
int LinkIntoPlace(int in, int out, const std::string& temp, int dir_fd, const std::string& name,
                  bool* adopted) {
  int rc;
  if (temp.empty()) {
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", out);
    rc = linkat(AT_FDCWD, proc, dir_fd, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
  } else {
    rc = linkat(dir_fd, temp.c_str(), dir_fd, name.c_str(), 0) == 0 ? 0 : errno;
  }
  if (rc == EEXIST) {
    rc = JudgeExisting(in, dir_fd, name, adopted);
    if (rc == ENOENT) rc = EEXIST;  // it came and went: leave the name to whoever took it
  }
  return rc;
}

}  // namespace

int CopyFileInto(int in, int dir_fd, const std::string& name, const StorageCopyOptions& options,
                 CopyOutcome* outcome) {
  struct stat st;
  if (fstat(in, &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  if (lseek(in, 0, SEEK_SET) < 0) return errno;
  bool adopted = false;
  int rc = JudgeExisting(in, dir_fd, name, &adopted);
  if (rc != ENOENT) {
    if (rc == 0) {
      rc = SyncAdopted(dir_fd, name, options);
      if (rc == 0 && outcome) *outcome = CopyOutcome::kAdopted;
    }
    return rc;
  }
  // An anonymous file in the destination directory where the file system has
  // them (nothing to clean up after a crash), else a named temporary file.
  std::string temp;
  int out = -1;
  if (!g_no_tmpfile.load()) {
    out = openat(dir_fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (out < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))
      g_no_tmpfile.store(true);
  }
  if (out < 0 && g_no_tmpfile.load()) {
    temp = TempName(name);
    out = openat(dir_fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  }
  if (out < 0) return errno;
  rc = CopyData(in, out, st);
  if (rc == 0) {
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (futimens(out, times) != 0) rc = errno;
  }
  if (rc == 0 && options.sync_file && fsync(out) != 0) rc = errno;
  if (rc == 0 && options.before_rename) rc = options.before_rename();
  if (rc == 0) rc = LinkIntoPlace(in, out, temp, dir_fd, name, &adopted);
  // An anonymous file that was not linked just vanishes with its descriptor.
  if (close(out) != 0 && rc == 0) rc = errno;
  if (!temp.empty()) unlinkat(dir_fd, temp.c_str(), 0);
  if (rc == 0 && options.sync_dir) rc = SyncDir(dir_fd);
  if (rc == 0 && outcome) *outcome = adopted ? CopyOutcome::kAdopted : CopyOutcome::kWritten;
  return rc;
}

int CopyPathInto(const std::string& source, int dir_fd, const std::string& name,
                 const StorageCopyOptions& options, CopyOutcome* outcome) {
  int in = open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) return errno;
  int rc = CopyFileInto(in, dir_fd, name, options, outcome);
  close(in);
  return rc;
}
