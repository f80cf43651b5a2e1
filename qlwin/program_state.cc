// State that programs keep in the dataset between runs (qlwin/qlwin_admin.h):
// the table program_state, created by the first write (older datasets lack it).
#include <cstring>
#include <string>

#include "qlwin/qlwin.h"
#include "qlwin/qlwin_admin.h"
#include "qlwin/engine.h"
#include "qlwin/fault.h"
#include "qlwin/store.h"

namespace {

constexpr const char* kCreate =
    "CREATE TABLE IF NOT EXISTS program_state (name TEXT PRIMARY KEY, value BLOB NOT NULL)";

// The stored value of name: 1 found, 0 none, -1 failed (recorded).
int ReadState(const char* name, std::string* value) {
  sqlite3_stmt* s = Stmt("SELECT value FROM program_state WHERE name = ?1");
  if (s == nullptr) {
    // No such table yet: nothing was ever stored.
    if (std::strstr(sqlite3_errmsg(StoreDb()), "no such table") != nullptr) return 0;
    return StoreSqlFail(sqlite3_errcode(StoreDb()), "program state");
  }
  sqlite3_bind_text(s, 1, name, -1, SQLITE_TRANSIENT);
  int rc = sqlite3_step(s);
  int found = 0;
  if (rc == SQLITE_ROW) {
    value->assign(static_cast<const char*>(sqlite3_column_blob(s, 0)),
                  static_cast<size_t>(sqlite3_column_bytes(s, 0)));
    found = 1;
  }
  sqlite3_reset(s);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return StoreSqlFail(rc, "program state");
  return found;
}

// Runs fn (the write) in a group of its own, committed with the WAL synced.
int DurableWrite(int (*fn)(const char*, const char*, const char*), const char* name,
                 const char* expected, const char* value) {
  if (EngCommit() != 0) return -1;  // what was written before goes first, as it was
  std::string normal = StoreSetting("synchronous", "NORMAL") == "FULL" ? "FULL" : "NORMAL";
  if (ExecSql("PRAGMA synchronous=FULL") != SQLITE_DONE)
    return StoreSqlFail(sqlite3_errcode(StoreDb()), "program state");
  if (StoreWriteBegin() != 0) {
    ExecSql(("PRAGMA synchronous=" + normal).c_str());
    return -1;
  }
  // A refused or failed write takes its group (this write alone) with it.
  int rc = StoreWriteEnd(fn(name, expected, value));
  if (rc == 0) rc = EngCommit();
  int saved = EngGetLastError();
  int prc = ExecSql(("PRAGMA synchronous=" + normal).c_str());
  if (rc == 0 && prc != SQLITE_DONE) return StoreSqlFail(sqlite3_errcode(StoreDb()), "program state");
  if (rc != 0) StoreFail(saved);
  return rc;
}

// Inside the write: compare, then store. 0 or -1.
int CompareAndStore(const char* name, const char* expected, const char* value) {
  if (ExecSql(kCreate) != SQLITE_DONE) return StoreSqlFail(sqlite3_errcode(StoreDb()), "program state");
  std::string stored;
  int found = ReadState(name, &stored);
  if (found < 0) return -1;
  bool same = expected == nullptr ? found == 0 : found == 1 && stored == expected;
  if (!same) return StoreFail(kEngChangedByOther);
  sqlite3_stmt* s = Stmt("INSERT INTO program_state(name, value) VALUES (?1, ?2) "
                         "ON CONFLICT(name) DO UPDATE SET value = excluded.value");
  if (s == nullptr) return StoreSqlFail(sqlite3_errcode(StoreDb()), "program state");
  sqlite3_bind_text(s, 1, name, -1, SQLITE_TRANSIENT);
  sqlite3_bind_blob(s, 2, value, static_cast<int>(std::strlen(value)), SQLITE_TRANSIENT);
  int rc = sqlite3_step(s);
  sqlite3_reset(s);
  return rc == SQLITE_DONE ? 0 : StoreSqlFail(rc, "program state");
}

}  // namespace

int EngGetProgramState(const char* name, char* out, size_t size) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngGetProgramState", &frc)) return frc;
  if (RequireOpen() != 0) return -1;
  if (name == nullptr || out == nullptr || size == 0) return StoreFail(kEngInvalidParam);
  std::string value;
  int found = ReadState(name, &value);
  if (found < 0) return -1;
  if (found == 0) return StoreFail(kEngNotFound);
  if (value.size() >= size) return StoreFail(kEngInvalidParam);
  std::memcpy(out, value.data(), value.size());
  out[value.size()] = '\0';
  return 0;
}

int EngPutProgramState(const char* name, const char* expected, const char* value) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngPutProgramState", &frc)) return frc;
  if (RequireOpen() != 0) return -1;
  if (name == nullptr || value == nullptr) return StoreFail(kEngInvalidParam);
  if (TheEngine()->batch) return StoreFail(kEngInvalidParam);
  return DurableWrite(CompareAndStore, name, expected, value);
}
