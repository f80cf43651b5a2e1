#include "qlwin/storage_copy.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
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

// Makes the finished anonymous file `fd` visible as `name`: linked straight in
// when the name is free, else linked under a temporary name and renamed over
// the old file.
int LinkIntoPlace(int fd, int dir_fd, const std::string& name) {
  char proc[64];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
  if (linkat(AT_FDCWD, proc, dir_fd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != EEXIST) return errno;
  std::string temp = TempName(name);
  if (linkat(AT_FDCWD, proc, dir_fd, temp.c_str(), AT_SYMLINK_FOLLOW) != 0) return errno;
  if (renameat(dir_fd, temp.c_str(), dir_fd, name.c_str()) != 0) {
    int rc = errno;
    unlinkat(dir_fd, temp.c_str(), 0);
    return rc;
  }
  return 0;
}

int SyncDir(int dir_fd) {
  // An O_PATH descriptor cannot be synced; open the directory itself.
  int d = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d < 0) return errno;
  int rc = fsync(d) == 0 ? 0 : errno;
  close(d);
  return rc;
}

}  // namespace

int CopyFileInto(const std::string& source, int dir_fd, const std::string& name,
                 const StorageCopyOptions& options) {
  int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  struct stat st;
  if (fstat(in, &st) != 0) {
    int rc = errno;
    close(in);
    return rc;
  }
  if (!S_ISREG(st.st_mode)) {
    close(in);
    return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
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
  if (out < 0) {
    int rc = errno;
    close(in);
    return rc;
  }
  int rc = CopyData(in, out, st);
  close(in);
  if (rc == 0) {
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (futimens(out, times) != 0) rc = errno;
  }
  if (rc == 0 && options.sync_file && fsync(out) != 0) rc = errno;
  if (rc == 0 && options.before_rename) rc = options.before_rename();
  if (temp.empty()) {
    if (rc == 0) rc = LinkIntoPlace(out, dir_fd, name);
    if (close(out) != 0 && rc == 0) rc = errno;  // an unlinked anonymous file just vanishes
  } else {
    if (close(out) != 0 && rc == 0) rc = errno;
    if (rc == 0 && renameat(dir_fd, temp.c_str(), dir_fd, name.c_str()) != 0) rc = errno;
    if (rc != 0) unlinkat(dir_fd, temp.c_str(), 0);
  }
  if (rc == 0 && options.sync_dir) rc = SyncDir(dir_fd);
  return rc;
}
