// The SQLite back end: the connection, its statements and transactions, the
// consistency check, and the creation and upgrade of dataset.db.
#include "qlwin/sqlite_backend.h"

#include <unistd.h>

#include <atomic>
#include <cstring>

#include "qlwin/qlwin.h"
#include "qlwin/qlwin_import.h"
#include "qlwin/store.h"
#include "qlwin/tables.h"

namespace {

constexpr int kBusyTimeoutMs = 60000;
// How many WAL pages a bulk writer's checkpoint waits for (see
// OpenSqliteBackend).
constexpr int kCheckpointPages = 20000;
// Set by EngUseBulkCheckpoints; read at every open.
std::atomic<bool> bulk_checkpoints{false};

// Tables of the engine itself, beside the record tables (tables.h).
constexpr const char* kEngineSchema =
    "CREATE TABLE meta (name TEXT PRIMARY KEY, value TEXT NOT NULL);\n"
    "CREATE TABLE settings (name TEXT PRIMARY KEY, value TEXT NOT NULL);\n"
    "CREATE TABLE control (id INTEGER PRIMARY KEY CHECK (id = 1), rec BLOB NOT NULL);\n"
    "CREATE TABLE counters (name TEXT PRIMARY KEY, value INTEGER NOT NULL);\n"
    "CREATE TABLE comments (doc INTEGER PRIMARY KEY, text BLOB, lock TEXT);\n"
    "INSERT INTO meta VALUES ('format', '1');\n"
    "INSERT INTO counters VALUES ('docnumber', 0);\n";

// SQL that creates a record table and its indexes.
std::string TableSchema(const TableDef& t) {
  std::string sql =
      std::string("CREATE TABLE ") + t.name + " (id INTEGER PRIMARY KEY, rec BLOB NOT NULL";
  for (int i = 0; i < t.key_count; ++i) {
    const KeyDef& k = t.keys[i];
    if (k.rowid) continue;
    sql += std::string(", ") + k.column + (k.integer ? " INTEGER NOT NULL" : " BLOB NOT NULL");
  }
  sql += ");\n";
  for (int i = 0; i < t.key_count; ++i) {
    const KeyDef& k = t.keys[i];
    if (k.rowid) continue;
    sql += std::string("CREATE ") + (k.unique ? "UNIQUE " : "") + "INDEX " + t.name + "_" +
           k.column + " ON " + t.name + "(" + k.column + ");\n";
  }
  return sql;
}

// SQL that adds the file-name column (filled from the records) and its index
// to a table of an older dataset that lacks them; empty for tables without one.
std::string FileNameColumnUpgrade(const TableDef& t) {
  const KeyDef* k = FileNameKey(t);
  if (k == nullptr) return std::string();
  // The same bytes as EncodeKey gives: the field's text up to its NUL.
  const KeySegment& f = k->segments[0];
  const std::string start = std::to_string(f.offset + 1), width = std::to_string(f.width);
  const std::string field = "substr(rec, " + start + ", " + width + ")";
  const std::string nul = "instr(" + field + ", x'00')";
  const std::string name = "CASE WHEN " + nul + " > 0 THEN substr(rec, " + start + ", " + nul +
                           " - 1) ELSE " + field + " END";
  std::string table = t.name, column = k->column;
  return "ALTER TABLE " + table + " ADD COLUMN " + column + " BLOB NOT NULL DEFAULT x'';\n" +
         "UPDATE " + table + " SET " + column + " = " + name + ";\n" + "CREATE INDEX " + table +
         "_" + column + " ON " + table + "(" + column + ");\n";
}

// The SQL that adds what an older dataset lacks (empty when nothing).
std::string MissingSchema(sqlite3* db) {
  int count;
  const TableDef* tables = AllTables(&count);
  std::string sql;
  for (int i = 0; i < count; ++i) {
    const KeyDef* k = FileNameKey(tables[i]);
    if (k == nullptr) continue;
    std::string probe = std::string("SELECT ") + k->column + " FROM " + tables[i].name + " LIMIT 0";
    sqlite3_stmt* s = nullptr;
    bool has = sqlite3_prepare_v2(db, probe.c_str(), -1, &s, nullptr) == SQLITE_OK;
    sqlite3_finalize(s);
    if (!has) sql += FileNameColumnUpgrade(tables[i]);
  }
  return sql;
}

}  // namespace

int SqliteFail(sqlite3* db, int rc, const char* where) {
  const char* msg = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return StoreFail(kEngLockError);
    case SQLITE_CONSTRAINT:
      return StoreFail(kEngDuplicateKey);
    case SQLITE_NOMEM:
      return StoreFail(kEngOutOfMemory);
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
      return StoreFail(kEngOwnText, std::string("I/O error in ") + where + ": " + msg);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return StoreFail(kEngOwnText, std::string("The dataset file is damaged (") + msg + ")");
    default:
      return StoreFail(kEngOwnText, std::string("Database error in ") + where + ": " + msg);
  }
}

int SqliteStatement::Step(const char* where) {
  int rc = sqlite3_step(s_);
  if (rc == SQLITE_ROW) return kStoreRow;
  if (rc == SQLITE_DONE) return kStoreDone;
  SqliteFail(db_, rc, where);
  sqlite3_reset(s_);
  return -1;
}

void EngUseBulkCheckpoints(int on) { bulk_checkpoints.store(on != 0); }

int OpenSqliteBackend(const std::string& dir, std::unique_ptr<StoreBackend>* out) {
  std::string path = dir + "dataset.db";
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    int r = SqliteFail(db, rc, "open");
    sqlite3_close_v2(db);
    return r;
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  sqlite3_extended_result_codes(db, 1);
  // The savepoint of each operation journals the pages it changes: keep that
  // journal in memory, not in a temporary file. A bulk writer (the import,
  // EngUseBulkCheckpoints) copies the WAL back into dataset.db every
  // kCheckpointPages pages instead of every 1000, so that a page rewritten by
  // many write groups (the text index's, the tables' inner pages) is copied
  // back and synced once per checkpoint, not once per few groups: an indexed
  // import takes 0.70x the time. The page cache stays at SQLite's default for
  // every program: a larger one fills up as a run goes on, so memory would
  // grow with the size of the run up to its limit.
  const std::string pragmas =
      bulk_checkpoints.load()
          ? "PRAGMA journal_mode=WAL; PRAGMA temp_store=MEMORY; PRAGMA wal_autocheckpoint=" +
                std::to_string(kCheckpointPages)
          : std::string("PRAGMA journal_mode=WAL; PRAGMA temp_store=MEMORY");
  rc = sqlite3_exec(db, pragmas.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    int r = SqliteFail(db, rc, "open");
    sqlite3_close_v2(db);
    return r;
  }
  *out = std::make_unique<SqliteBackend>(db);
  return 0;
}

SqliteBackend::SqliteBackend(sqlite3* db) : db_(db), lock_owner_(ProcessLockOwner()) {}

SqliteBackend::~SqliteBackend() {
  EndWalks(true);
  for (TableStatements& ts : tables_) {
    for (KeyStatements& ks : ts.keys)
      for (sqlite3_stmt* s : ks.by_op) sqlite3_finalize(s);
    for (sqlite3_stmt* s : {ts.insert, ts.replace, ts.exists, ts.del}) sqlite3_finalize(s);
    for (sqlite3_stmt* s : ts.rewrite) sqlite3_finalize(s);
  }
  for (auto& kv : cache_) delete kv.second;
  sqlite3_close_v2(db_);
}

StoreStatement* SqliteBackend::Statement(std::string_view sql) {
  auto it = cache_.find(sql);
  if (it != cache_.end()) {
    it->second->Reset();
    return it->second;
  }
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                              SQLITE_PREPARE_PERSISTENT, &s, nullptr);
  if (rc != SQLITE_OK) {
    SqliteFail(db_, rc, "prepare");
    return nullptr;
  }
  auto* st = new SqliteStatement(db_, s);
  cache_.emplace(std::string(sql), st);
  return st;
}

int SqliteBackend::ExecDdl(std::string_view sql) {
  std::string text(sql);
  int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr);
  return rc == SQLITE_OK ? 0 : SqliteFail(db_, rc, "schema");
}

bool SqliteBackend::HasTable(std::string_view name) {
  StoreStatement* s = Statement("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?1");
  if (s == nullptr) return false;
  s->BindText(1, name);
  bool has = s->Step("schema") == kStoreRow;
  s->Reset();
  return has;
}

int SqliteBackend::Exec(const char* sql, const char* where) {
  StoreStatement* s = Statement(sql);
  if (s == nullptr) return -1;
  int r = s->Step(where);
  s->Reset();
  return r < 0 ? -1 : 0;
}

// Write groups: BEGIN IMMEDIATE, so that two processes wait for each other
// (busy timeout) instead of failing.
int SqliteBackend::BeginWrite() {
  if (Exec("BEGIN IMMEDIATE", "begin") != 0) return -1;
  ++txn_;
  return 0;
}

// Reads outside a write group share one deferred transaction, so that SQLite
// takes its file lock once rather than for every statement.
bool SqliteBackend::BeginRead() {
  if (!sqlite3_get_autocommit(db_)) return false;
  if (Exec("BEGIN", "read") != 0) return false;
  ++txn_;
  return true;
}

// PRAGMA data_version changes, for this connection, only when another
// connection has committed: it is read once per transaction of ours (the
// first time it is asked for in it). Within one transaction (a read
// snapshot, or a write group, which holds the write lock) nobody else's
// commit can become visible; outside one every read may see a new one.
int64_t SqliteBackend::ViewVersion() {
  if (sqlite3_get_autocommit(db_)) return -1;
  if (version_txn_ != txn_) {
    StoreStatement* s = Statement("PRAGMA data_version");
    version_ = s != nullptr && s->Step("view") == kStoreRow ? s->Int(0) : -1;
    if (s != nullptr) s->Reset();
    version_txn_ = txn_;
  }
  return version_;
}

void SqliteBackend::EndRead() {
  if (sqlite3_get_autocommit(db_)) return;
  if (Exec("COMMIT", "read") != 0) Exec("ROLLBACK", "read");
}

int SqliteBackend::Commit() { return Exec("COMMIT", "commit"); }

void SqliteBackend::Rollback() {
  EndWalks(false);
  if (!sqlite3_get_autocommit(db_)) Exec("ROLLBACK", "rollback");
}

namespace {

const char* SavepointSql(StoreSavepoint which, const char* verb) {
  bool unit = which == StoreSavepoint::kUnit;
  switch (verb[0]) {
    case 'S': return unit ? "SAVEPOINT unit" : "SAVEPOINT op";
    case 'R': return unit ? "RELEASE unit" : "RELEASE op";
    default: return unit ? "ROLLBACK TO unit" : "ROLLBACK TO op";
  }
}

}  // namespace

int SqliteBackend::Savepoint(StoreSavepoint which) {
  return Exec(SavepointSql(which, "S"), "savepoint");
}
int SqliteBackend::ReleaseSavepoint(StoreSavepoint which) {
  return Exec(SavepointSql(which, "R"), "release");
}
void SqliteBackend::RollbackToSavepoint(StoreSavepoint which) {
  Exec(SavepointSql(which, "T"), "rollback");
  Exec(SavepointSql(which, "R"), "rollback");
}

int SqliteBackend::Apply(const StoreSettings& settings) {
  const char* pragma =
      settings.synchronous_full ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL";
  int rc = sqlite3_exec(db_, pragma, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return SqliteFail(db_, rc, "settings");
  full_ = settings.synchronous_full;
  return 0;
}

int SqliteBackend::SetNextCommitDurable(bool on) {
  const char* pragma = on || full_ ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL";
  int rc = sqlite3_exec(db_, pragma, nullptr, nullptr, nullptr);
  return rc == SQLITE_OK ? 0 : SqliteFail(db_, rc, "settings");
}

// A dry run: SQLite's query_only refuses every change on this connection.
int SqliteBackend::SetReadOnly(bool on) {
  int rc = sqlite3_exec(db_, on ? "PRAGMA query_only = ON" : "PRAGMA query_only = OFF", nullptr,
                        nullptr, nullptr);
  return rc == SQLITE_OK ? 0 : SqliteFail(db_, rc, "read-only");
}

bool SqliteBackend::ReadOnly() {
  sqlite3_stmt* s = nullptr;
  bool on = false;
  if (sqlite3_prepare_v2(db_, "PRAGMA query_only", -1, &s, nullptr) == SQLITE_OK &&
      sqlite3_step(s) == SQLITE_ROW)
    on = sqlite3_column_int(s, 0) != 0;
  sqlite3_finalize(s);
  return on;
}

int SqliteBackend::CheckDatabase(const std::function<void(const std::string&)>& say) {
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v2(db_, "PRAGMA integrity_check", -1, &s, nullptr);
  if (rc != SQLITE_OK) return SqliteFail(db_, rc, "check");
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    const unsigned char* line = sqlite3_column_text(s, 0);
    std::string text = line != nullptr ? reinterpret_cast<const char*>(line) : "";
    if (text != "ok") say("database: " + text);
  }
  sqlite3_finalize(s);
  return rc == SQLITE_DONE ? 0 : SqliteFail(db_, rc, "check");
}

int SqliteBackend::Upgrade() {
  if (ExecDdl(SqliteTextIndexSchema()) != 0) return -1;
  if (MissingSchema(db_).empty()) return 0;
  // Another process may be upgrading the same dataset: look again once the
  // write lock is ours.
  char* err = nullptr;
  int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, &err);
  if (rc == SQLITE_OK) {
    std::string sql = MissingSchema(db_);
    if (!sql.empty()) rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, &err);
  }
  std::string why = err != nullptr ? err : sqlite3_errstr(rc);
  sqlite3_free(err);
  if (rc == SQLITE_OK) return 0;
  if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  return StoreFail(kEngOwnText, "Cannot bring the dataset's tables up to date: " + why);
}

int CreateSqliteDataset(const std::string& dir, const void* control) {
  std::string path = dir + "dataset.db";
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE,
                           nullptr);
  std::string sql = "PRAGMA journal_mode=WAL; BEGIN; ";
  sql += kEngineSchema;
  int count;
  const TableDef* tables = AllTables(&count);
  for (int i = 0; i < count; ++i) sql += TableSchema(tables[i]);
  sql += "COMMIT;";
  char* err = nullptr;
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
  if (rc == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    rc = sqlite3_prepare_v2(db, "INSERT INTO control(id, rec) VALUES (1, ?1)", -1, &s, nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_bind_blob(s, 1, control, kControlSize, SQLITE_TRANSIENT);
      rc = sqlite3_step(s) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
    }
    sqlite3_finalize(s);
  }
  int result = 0;
  if (rc != SQLITE_OK) {
    result = StoreFail(kEngOwnText, std::string("Cannot create the dataset: ") +
                                        (err != nullptr ? err : sqlite3_errmsg(db)));
    sqlite3_close_v2(db);
    db = nullptr;
    ::unlink(path.c_str());
    ::unlink((path + "-wal").c_str());
    ::unlink((path + "-shm").c_str());
  }
  sqlite3_free(err);
  if (db != nullptr) sqlite3_close_v2(db);
  return result;
}
