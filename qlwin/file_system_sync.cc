/*
 * Flushes each distinct device among a list of directories once with syncfs, stopping at the first
 * failure, and puts that behind the store's own commit flush unless files are already synced as
 * they are written.
 */
#include "qlwin/file_system_sync.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "qlwin/qlwin.h"
#include "qlwin/storage_session.h"
#include "qlwin/store.h"
#include "qlwin/store_backend.h"

int SyncFileSystems(const std::vector<std::string>& paths) {
  std::vector<dev_t> done;
  for (const std::string& path : paths) {
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT) continue;  // no storage yet: nothing of it to sync
      return StoreFail(kEngIoError, "Could not open " + path + " to sync it: " + strerror(errno));
    }
    struct stat st;
    bool seen = false;
    if (fstat(fd, &st) == 0)
      for (dev_t d : done) seen = seen || d == st.st_dev;
    int rc = seen ? 0 : syncfs(fd);
    // Kept before close, which may overwrite the errno reported below.
    int err = errno;
    close(fd);
    if (rc != 0)
      return StoreFail(kEngIoError, "Could not sync the file system of " + path + ": " + strerror(err));
    if (!seen) done.push_back(st.st_dev);
  }
  return 0;
}

int MakeCommittedWorkDurable() {
  if (StorageDurableFiles()) return 0;
  // Runs first, so that whatever it writes in the dataset directory is covered by the flush after
  // it.
  if (TheStore()->MakeCommittedDurable() != 0) return -1;
  return SyncFileSystems({StoreDatasetDir(), StoreStorageRoot()});
}
