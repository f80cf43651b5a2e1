// The import marks of the text files imported into the dataset
// (qlwin/qlwin_import.h): one row per file name, the numbers of the lines
// that failed, and the originals a /del run is still to remove. Both tables are made when the dataset is opened
// (ImportMarksCreateSchema); they are small (one row per file, one per
// failed line) and never read by anything but the import.
#include "qlwin/import_marks.h"

#include <cstring>
#include <string>

#include "qlwin/engine.h"
#include "qlwin/fault.h"
#include "qlwin/qlwin.h"
#include "qlwin/qlwin_import.h"
#include "qlwin/store.h"

namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS import_marks (file BLOB PRIMARY KEY, size INTEGER NOT NULL, "
    "mtime INTEGER NOT NULL, lines INTEGER NOT NULL, failed INTEGER NOT NULL, "
    "prev_doc INTEGER NOT NULL, prev_key BLOB NOT NULL, complete INTEGER NOT NULL);\n"
    "CREATE TABLE IF NOT EXISTS import_failures (file BLOB NOT NULL, line INTEGER NOT NULL, "
    "PRIMARY KEY (file, line)) WITHOUT ROWID;\n"
    "CREATE TABLE IF NOT EXISTS import_removals (file BLOB NOT NULL, line INTEGER NOT NULL, "
    "path BLOB NOT NULL, PRIMARY KEY (file, line)) WITHOUT ROWID;";

// The file name's length, or 0 when it is not a valid name (empty, or
// longer than kImportFileMax bytes).
size_t NameLength(const char* file) {
  if (file == nullptr) return 0;
  size_t n = strnlen(file, kImportFileMax + 1);
  return n <= kImportFileMax ? n : 0;
}

void BindName(sqlite3_stmt* s, int index, const char* file, size_t n) {
  sqlite3_bind_blob(s, index, file, static_cast<int>(n), SQLITE_TRANSIENT);
}

// Runs a prepared statement without result rows: 0 or -1 (recorded).
int Step(sqlite3_stmt* s, const char* where) {
  if (s == nullptr) return StoreSqlFail(sqlite3_errcode(StoreDb()), where);
  int rc = sqlite3_step(s);
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  return rc == SQLITE_DONE ? 0 : StoreSqlFail(rc, where);
}

}  // namespace

int ImportMarksCreateSchema(sqlite3* db) {
  char* err = nullptr;
  int rc = sqlite3_exec(db, kSchema, nullptr, nullptr, &err);
  sqlite3_free(err);
  return rc == SQLITE_OK ? 0 : kEngDatabaseError;
}

int EngGetImportMark(const char* file, ImportMark* out) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngGetImportMark", &frc)) return frc;
  if (RequireOpen() != 0) return -1;
  size_t n = NameLength(file);
  if (n == 0 || out == nullptr) return StoreFail(kEngInvalidParam);
  sqlite3_stmt* s = Stmt(
      "SELECT size, mtime, lines, failed, prev_doc, prev_key, complete FROM import_marks "
      "WHERE file = ?1");
  if (s == nullptr) return StoreSqlFail(sqlite3_errcode(StoreDb()), "import marks");
  BindName(s, 1, file, n);
  int r = sqlite3_step(s);
  int rc = 0;
  if (r == SQLITE_ROW) {
    *out = ImportMark();
    out->size = static_cast<uint64_t>(sqlite3_column_int64(s, 0));
    out->mtime = sqlite3_column_int64(s, 1);
    out->lines = static_cast<uint64_t>(sqlite3_column_int64(s, 2));
    out->failed = static_cast<uint64_t>(sqlite3_column_int64(s, 3));
    out->prevDoc = static_cast<uint32_t>(sqlite3_column_int64(s, 4));
    int k = sqlite3_column_bytes(s, 5);
    if (k > static_cast<int>(kImportKeySize) - 1) k = static_cast<int>(kImportKeySize) - 1;
    if (k > 0) std::memcpy(out->prevKey, sqlite3_column_blob(s, 5), static_cast<size_t>(k));
    out->prevKey[k] = '\0';
    out->complete = sqlite3_column_int(s, 6);
  } else {
    rc = r == SQLITE_DONE ? StoreFail(kEngNotFound) : StoreSqlFail(r, "import marks");
  }
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  return rc;
}

int EngSetImportMark(const char* file, const ImportMark* mark, uint64_t failedLine) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngSetImportMark", &frc)) return frc;
  if (RequireOpen() != 0) return -1;
  size_t n = NameLength(file);
  if (n == 0 || mark == nullptr || failedLine > mark->lines || mark->failed > mark->lines)
    return StoreFail(kEngInvalidParam);
  size_t keyLength = strnlen(mark->prevKey, kImportKeySize - 1);
  // One statement in the common case (no failed line, not a new import).
  bool single = failedLine == 0 && mark->lines != 0;
  if ((single ? StoreWriteBeginSingle() : StoreWriteBegin()) != 0) return -1;
  int rc = 0;
  if (mark->lines == 0) {
    sqlite3_stmt* d = Stmt("DELETE FROM import_failures WHERE file = ?1");
    if (d != nullptr) BindName(d, 1, file, n);
    rc = Step(d, "import marks");
  }
  if (rc == 0) {
    sqlite3_stmt* s = Stmt(
        "INSERT INTO import_marks (file, size, mtime, lines, failed, prev_doc, prev_key, complete) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) ON CONFLICT (file) DO UPDATE SET "
        "size = excluded.size, mtime = excluded.mtime, lines = excluded.lines, "
        "failed = excluded.failed, prev_doc = excluded.prev_doc, prev_key = excluded.prev_key, "
        "complete = excluded.complete");
    if (s != nullptr) {
      BindName(s, 1, file, n);
      sqlite3_bind_int64(s, 2, static_cast<sqlite3_int64>(mark->size));
      sqlite3_bind_int64(s, 3, mark->mtime);
      sqlite3_bind_int64(s, 4, static_cast<sqlite3_int64>(mark->lines));
      sqlite3_bind_int64(s, 5, static_cast<sqlite3_int64>(mark->failed));
      sqlite3_bind_int64(s, 6, mark->prevDoc);
      sqlite3_bind_blob(s, 7, mark->prevKey, static_cast<int>(keyLength), SQLITE_TRANSIENT);
      sqlite3_bind_int(s, 8, mark->complete ? 1 : 0);
    }
    rc = Step(s, "import marks");
  }
  if (rc == 0 && failedLine != 0) {
    sqlite3_stmt* f = Stmt("INSERT OR IGNORE INTO import_failures (file, line) VALUES (?1, ?2)");
    if (f != nullptr) {
      BindName(f, 1, file, n);
      sqlite3_bind_int64(f, 2, static_cast<sqlite3_int64>(failedLine));
    }
    rc = Step(f, "import marks");
  }
  return StoreWriteEnd(rc);
}

int EngNextImportFailure(const char* file, uint64_t after, uint64_t* line) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngNextImportFailure", &frc)) return frc;
  if (RequireOpen() != 0) return -1;
  size_t n = NameLength(file);
  if (n == 0 || line == nullptr) return StoreFail(kEngInvalidParam);
  sqlite3_stmt* s = Stmt(
      "SELECT line FROM import_failures WHERE file = ?1 AND line > ?2 ORDER BY line LIMIT 1");
  if (s == nullptr) return StoreSqlFail(sqlite3_errcode(StoreDb()), "import marks");
  BindName(s, 1, file, n);
  sqlite3_bind_int64(s, 2, static_cast<sqlite3_int64>(after));
  int r = sqlite3_step(s);
  int rc = 0;
  if (r == SQLITE_ROW)
    *line = static_cast<uint64_t>(sqlite3_column_int64(s, 0));
  else
    rc = r == SQLITE_DONE ? StoreFail(kEngNoNext) : StoreSqlFail(r, "import marks");
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  return rc;
}

int EngAddImportRemoval(const char* file, uint64_t line, const char* path) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngAddImportRemoval", &frc)) return frc;
  if (RequireOpen() != 0) return -1;
  size_t n = NameLength(file), p = NameLength(path);
  if (n == 0 || p == 0 || line == 0) return StoreFail(kEngInvalidParam);
  if (StoreWriteBeginSingle() != 0) return -1;
  sqlite3_stmt* s =
      Stmt("INSERT OR REPLACE INTO import_removals (file, line, path) VALUES (?1, ?2, ?3)");
  if (s != nullptr) {
    BindName(s, 1, file, n);
    sqlite3_bind_int64(s, 2, static_cast<sqlite3_int64>(line));
    BindName(s, 3, path, p);
  }
  return StoreWriteEnd(Step(s, "import removals"));
}

int EngNextImportRemoval(const char* file, uint64_t after, uint64_t* line, char* path,
                         std::size_t size) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngNextImportRemoval", &frc)) return frc;
  if (RequireOpen() != 0) return -1;
  size_t n = NameLength(file);
  if (n == 0 || line == nullptr || path == nullptr || size == 0) return StoreFail(kEngInvalidParam);
  sqlite3_stmt* s = Stmt(
      "SELECT line, path FROM import_removals WHERE file = ?1 AND line > ?2 ORDER BY line LIMIT 1");
  if (s == nullptr) return StoreSqlFail(sqlite3_errcode(StoreDb()), "import removals");
  BindName(s, 1, file, n);
  sqlite3_bind_int64(s, 2, static_cast<sqlite3_int64>(after));
  int r = sqlite3_step(s);
  int rc = 0;
  if (r == SQLITE_ROW) {
    size_t k = static_cast<size_t>(sqlite3_column_bytes(s, 1));
    if (k + 1 > size) {
      rc = StoreFail(kEngInvalidParam);
    } else {
      *line = static_cast<uint64_t>(sqlite3_column_int64(s, 0));
      if (k > 0) std::memcpy(path, sqlite3_column_blob(s, 1), k);
      path[k] = '\0';
    }
  } else {
    rc = r == SQLITE_DONE ? StoreFail(kEngNoNext) : StoreSqlFail(r, "import removals");
  }
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  return rc;
}

int EngClearImportRemovals(const char* file) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngClearImportRemovals", &frc)) return frc;
  if (RequireOpen() != 0) return -1;
  size_t n = NameLength(file);
  if (n == 0) return StoreFail(kEngInvalidParam);
  if (StoreWriteBeginSingle() != 0) return -1;
  sqlite3_stmt* s = Stmt("DELETE FROM import_removals WHERE file = ?1");
  if (s != nullptr) BindName(s, 1, file, n);
  return StoreWriteEnd(Step(s, "import removals"));
}
