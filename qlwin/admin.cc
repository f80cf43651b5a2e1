// Dataset creation, integrity check and counts (qlwin/qlwin_admin.h).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "qlwin/qlwin.h"
#include "qlwin/qlwin_admin.h"
#include "qlwin/engine.h"
#include "qlwin/fault.h"
#include "qlwin/store.h"
#include "qlwin/tables.h"

namespace {

// Tables of the engine itself, beside the record tables (tables.h).
constexpr const char* kEngineSchema =
    "CREATE TABLE meta (name TEXT PRIMARY KEY, value TEXT NOT NULL);\n"
    "CREATE TABLE settings (name TEXT PRIMARY KEY, value TEXT NOT NULL);\n"
    "CREATE TABLE control (id INTEGER PRIMARY KEY CHECK (id = 1), rec BLOB NOT NULL);\n"
    "CREATE TABLE counters (name TEXT PRIMARY KEY, value INTEGER NOT NULL);\n"
    "CREATE TABLE comments (doc INTEGER PRIMARY KEY, text BLOB, lock TEXT);\n"
    "INSERT INTO meta VALUES ('format', '1');\n"
    "INSERT INTO counters VALUES ('docnumber', 0);\n";

bool IsDir(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

namespace {

// The SQL that adds what the dataset lacks (empty when nothing).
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

int UpgradeDatasetSchema(sqlite3* db) {
  if (MissingSchema(db).empty()) return 0;
  // Another process may be upgrading the same dataset: look again once the
  // write lock is ours.
  char* err = nullptr;
  int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, &err);
  if (rc == SQLITE_OK) {
    std::string sql = MissingSchema(db);
    if (!sql.empty()) rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, &err);
  }
  std::string why = err != nullptr ? err : sqlite3_errstr(rc);
  sqlite3_free(err);
  if (rc == SQLITE_OK) return 0;
  if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  return StoreFail(kEngOwnText, "Cannot bring the dataset's tables up to date: " + why);
}

int EngCreateDataset(const char* dir, const void* control) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngCreateDataset", &frc)) return frc;
  if (dir == nullptr || *dir == '\0') return StoreFail(kEngInvalidParam);
  std::string native = NativePath(dir);
  dir = native.c_str();
  std::string d(native);
  if (d.back() != '/') d += '/';
  struct stat st;
  if (::stat((d + "dataset.db").c_str(), &st) == 0)
    return StoreFail(kEngOwnText, "A dataset exists already in " + std::string(dir) + ".");
  if (!IsDir(dir) && ::mkdir(dir, 0777) != 0)
    return StoreFail(kEngOwnText, "Cannot create " + std::string(dir) + ": " + std::strerror(errno));
  if (!IsDir(d + "storage") && ::mkdir((d + "storage").c_str(), 0777) != 0)
    return StoreFail(kEngOwnText,
                     "Cannot create " + d + "storage: " + std::string(std::strerror(errno)));
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2((d + "dataset.db").c_str(), &db,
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
    unsigned char zero[kControlSize] = {};
    sqlite3_stmt* s = nullptr;
    rc = sqlite3_prepare_v2(db, "INSERT INTO control(id, rec) VALUES (1, ?1)", -1, &s, nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_bind_blob(s, 1, control != nullptr ? control : zero, kControlSize, SQLITE_TRANSIENT);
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
    ::unlink((d + "dataset.db").c_str());
    ::unlink((d + "dataset.db-wal").c_str());
    ::unlink((d + "dataset.db-shm").c_str());
  }
  sqlite3_free(err);
  if (db != nullptr) sqlite3_close_v2(db);
  return result;
}

int EngCheckDataset(void (*report)(void* ctx, const char* text), void* ctx) {
  ApiCall call;
  if (RequireOpen() != 0) return -1;
  if (EngCommit() != 0) return -1;
  int problems = 0;
  auto say = [&](const std::string& text) {
    ++problems;
    if (report != nullptr) report(ctx, text.c_str());
  };
  sqlite3_stmt* s = Stmt("PRAGMA integrity_check");
  while (sqlite3_step(s) == SQLITE_ROW) {
    std::string line = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    if (line != "ok") say("database: " + line);
  }
  sqlite3_reset(s);
  int count;
  const TableDef* tables = AllTables(&count);
  for (int i = 0; i < count; ++i) {
    const TableDef& t = tables[i];
    std::string cols = "id, rec";
    for (int k = 0; k < t.key_count; ++k)
      if (!t.keys[k].rowid) cols += std::string(", ") + t.keys[k].column;
    sqlite3_stmt* q = Stmt("SELECT " + cols + " FROM " + t.name);
    while (sqlite3_step(q) == SQLITE_ROW) {
      int64_t id = sqlite3_column_int64(q, 0);
      std::string where = std::string(t.name) + " row " + std::to_string(id);
      if (sqlite3_column_bytes(q, 1) != t.size) {
        say(where + ": record of " + std::to_string(sqlite3_column_bytes(q, 1)) +
            " bytes, expected " + std::to_string(t.size));
        continue;
      }
      const void* rec = sqlite3_column_blob(q, 1);
      int col = 2;
      for (int k = 0; k < t.key_count; ++k) {
        const KeyDef& kd = t.keys[k];
        std::string want = EncodeKey(kd, rec);
        bool same;
        if (kd.rowid) {
          same = KeyInteger(want) == id;
        } else if (kd.integer) {
          same = sqlite3_column_int64(q, col) == KeyInteger(want);
          ++col;
        } else {
          same = sqlite3_column_bytes(q, col) == static_cast<int>(want.size()) &&
                 (want.empty() ||
                  std::memcmp(sqlite3_column_blob(q, col), want.data(), want.size()) == 0);
          ++col;
        }
        if (!same)
          say(where + (kd.internal ? std::string(": its file-name column")
                                   : ": key " + std::to_string(kd.number)) +
              " does not match its record");
      }
    }
    sqlite3_reset(q);
  }
  return problems;
}

long EngCountRecords(int table) {
  ApiCall call;
  if (RequireOpen() != 0) return -1;
  const TableDef* t = FindTable(table);
  if (t == nullptr) return StoreFail(kEngInvalidParam);
  if (table == kTabActivity && FlushActivity() != 0) return -1;  // count the held ones too
  sqlite3_stmt* s = Stmt(std::string("SELECT count(*) FROM ") + t->name);
  long n = -1;
  if (sqlite3_step(s) == SQLITE_ROW) n = static_cast<long>(sqlite3_column_int64(s, 0));
  sqlite3_reset(s);
  return n >= 0 ? n : StoreSqlFail(sqlite3_errcode(StoreDb()), "count");
}
