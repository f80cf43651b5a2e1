/*
 * Copies a file block by block through a heap buffer into a freshly created destination. FileCopy
 * opens the source before it touches the destination, so a source that cannot be opened leaves an
 * existing destination in place. Once both files and the buffer are ready, failures set a flag and
 * share one exit that removes the partial copy.
 */
#include "crepro/file_copy.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <new>

#include "lib/console/console.h"
#include "lib/report/report.h"

namespace {

constexpr std::size_t kCopyBuffer = 32767;
constexpr std::size_t kSmallCopyBuffer = 512;

// Writes the whole block, as long as the file takes it. False on a short
// or failed write.
bool WriteBlock(int fd, const char* data, std::size_t size) {
  // A write may take only part of the block: of 32767 bytes with 20000 taken, 12767 remain for the
  // next round. A result of 0 counts as failure, which keeps the loop from spinning.
  while (size > 0) {
    ssize_t w = ::write(fd, data, size);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    data += w;
    size -= static_cast<std::size_t>(w);
  }
  return true;
}

}  // namespace

int FileCopy(const char* source, const char* destination, Stream* log) {
  const char* from = FileSystemName(source);
  const char* to = FileSystemName(destination);
  int in = ::open(from, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) {
    LogMsg(log, "Cannot open source file %s.  (%d, %d)", source, in, errno);
    return kFailed;
  }
  // Made anew: whatever had the name (a file, a symbolic link) is replaced,
  // never written through.
  ::unlink(to);
  // O_EXCL makes the open fail if the name has come back since the unlink.
  int out = ::open(to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) {
    LogMsg(log, "Cannot open destination file %s.  (%d, %d)", destination, out, errno);
    ::close(in);
    return kFailed;
  }
  std::size_t size = kCopyBuffer;
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[size]);
  if (!buffer) {
    size = kSmallCopyBuffer;
    buffer.reset(new char[size]);
  }
  bool failed = false;
  for (;;) {
    ssize_t n = ::read(in, buffer.get(), size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      LogMsg(log, "Error reading from file %s.", source);
      failed = true;
      break;
    }
    if (n == 0) break;
    if (!WriteBlock(out, buffer.get(), static_cast<std::size_t>(n))) {
      LogMsg(log, "Error writing to %s", destination);
      failed = true;
      break;
    }
  }
  ::close(in);
  // The close stands first in the condition so that it runs after a failure too; its result counts
  // because a delayed write error may surface only here.
  if (::close(out) != 0 && !failed) {
    LogMsg(log, "Error writing to file %s.\n   Disk may be full!", destination);
    failed = true;
  }
  if (failed) {
    RemoveFile(destination);
    return kFailed;
  }
  return kDone;
}
