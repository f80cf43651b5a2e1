#include "qlwin/awaited_files.h"

#include "qlwin/qlwin.h"
#include "qlwin/storage_session.h"
#include "qlwin/store.h"

namespace {

int64_t Id(uint32_t doc, int version) {
  return (static_cast<int64_t>(doc) << 16) | static_cast<uint16_t>(version);
}

// Runs the statement with the id bound. 0, or -1 recorded.
int Run(const char* sql, uint32_t doc, int version, const char* what) {
  sqlite3_stmt* st = StorageStatement(sql);
  if (!st) return -1;
  sqlite3_bind_int64(st, 1, Id(doc, version));
  int rc = sqlite3_step(st);
  sqlite3_reset(st);
  return rc == SQLITE_DONE ? 0 : StoreSqlFail(rc, what);
}

}  // namespace

int AwaitedFilesCreateSchema(sqlite3* db) {
  int rc = sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS awaited_files (id INTEGER PRIMARY KEY)",
                        nullptr, nullptr, nullptr);
  return rc == SQLITE_OK ? 0 : kEngDatabaseError;
}

int AwaitFile(uint32_t doc, int version) {
  return Run("INSERT OR IGNORE INTO awaited_files (id) VALUES (?1)", doc, version,
             "awaited file");
}

int AwaitedFileStored(uint32_t doc, int version) {
  return Run("DELETE FROM awaited_files WHERE id = ?1", doc, version, "awaited file");
}

bool FileAwaited(uint32_t doc, int version) {
  sqlite3_stmt* st = StorageStatement("SELECT 1 FROM awaited_files WHERE id = ?1");
  if (!st) return false;
  sqlite3_bind_int64(st, 1, Id(doc, version));
  bool found = sqlite3_step(st) == SQLITE_ROW;
  sqlite3_reset(st);
  return found;
}
