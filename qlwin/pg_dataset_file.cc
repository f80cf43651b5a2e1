/*
 * Converts between a PgDatasetFile and a small text file: the reader skips blank, comment and
 * unknown lines, while the writer leaves either a complete new file or tries to remove what it
 * began.
 */
#include "qlwin/pg_dataset_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "qlwin/qlwin.h"
#include "qlwin/store.h"

int ReadPgDatasetFile(const std::string& dir, PgDatasetFile* out) {
  std::string path = dir + "dataset.pg";
  std::ifstream in(path);
  if (!in) return StoreFail(kEngOwnText, "Cannot read " + path + ": " + std::strerror(errno));
  std::string line;
  *out = PgDatasetFile();
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    // Only the prefix is cut, so "server=host=db" yields "host=db"; a repeated key overwrites the
    // earlier value.
    if (line.compare(0, 7, "server=") == 0) out->server = line.substr(7);
    else if (line.compare(0, 7, "schema=") == 0) out->schema = line.substr(7);
  }
  if (out->server.empty() || out->schema.empty())
    return StoreFail(kEngOwnText, path + " does not name a server and a schema.");
  return 0;
}

int WritePgDatasetFile(const std::string& dir, const PgDatasetFile& file) {
  std::string path = dir + "dataset.pg";
  std::string text =
      "# A Quillon dataset whose tables live on a PostgreSQL server (QLAdmin create --postgresql).\n"
      "server=" + file.server + "\nschema=" + file.schema + "\n";
  // O_EXCL makes an existing file an error, so the unlink below can only hit a file this call
  // created.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return StoreFail(kEngOwnText, "Cannot create " + path + ": " + std::strerror(errno));
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // A signal before any byte was written is retried; a short write continues from done.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // The error is saved here because close and unlink may change errno.
  int err = done == text.size() && ::fsync(fd) == 0 ? 0 : (errno != 0 ? errno : EIO);
  ::close(fd);
  if (err != 0) {
    ::unlink(path.c_str());
    return StoreFail(kEngOwnText, "Cannot write " + path + ": " + std::strerror(err));
  }
  return 0;
}
