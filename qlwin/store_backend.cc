// Which back end a dataset directory names, and opening it.
#include "qlwin/store_backend.h"

#include <sys/stat.h>

#include "qlwin/qlwin.h"
#include "qlwin/store.h"

namespace {

// Any failure of stat counts as absent, a directory that cannot be searched included.
bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

StoreKind DatasetKind(const std::string& dir) {
  // dir must end in "/", since the name is simply appended: "/data/ds/" gives
  // "/data/ds/dataset.db". SQLite wins when both files are there.
  if (Exists(dir + "dataset.db")) return StoreKind::kSqlite;
  if (Exists(dir + "dataset.pg")) return StoreKind::kPostgres;
  return StoreKind::kNone;
}

std::string DatasetFileName(const std::string& dir) {
  return dir + (DatasetKind(dir) == StoreKind::kPostgres ? "dataset.pg" : "dataset.db");
}

int OpenStoreBackend(const std::string& dir, std::unique_ptr<StoreBackend>* out) {
  switch (DatasetKind(dir)) {
    case StoreKind::kSqlite: return OpenSqliteBackend(dir, out);
    case StoreKind::kPostgres: return OpenPgBackend(dir, out);
    // Leaves the switch for the failure below, with *out untouched.
    case StoreKind::kNone: break;
  }
  return StoreFail(kEngFileMissing);
}
