// For engine tests that act as another process would through a connection
// of their own to the dataset in dir (what is committed, or a change behind
// the engine's back), on either back end: dataset.db with SQLite, or the
// dataset's schema on its server. The open dataset's own SQLite connection
// (OpenSqliteDb) is for tests of SQLite alone; it is null on a server.
#pragma once

#include <libpq-fe.h>
#include <sqlite3.h>

#include <string>

#include "qlwin/pg_backend.h"
#include "qlwin/pg_dataset_file.h"
#include "qlwin/sqlite_backend.h"
#include "qlwin/store.h"
#include "qlwin/store_backend.h"

inline sqlite3* OpenSqliteDb() {
  auto* b = dynamic_cast<SqliteBackend*>(TheStore());
  return b != nullptr ? b->db() : nullptr;
}

// On a server: whether the open dataset's connection is inside a
// transaction as the server sees it (another connection asks).
inline bool ServerTransactionOpen() {
  auto* b = dynamic_cast<PgBackend*>(TheStore());
  if (b == nullptr) return false;
  PgDatasetFile file;
  if (ReadPgDatasetFile(StoreDatasetDir() + "/", &file) != 0) return false;
  PGconn* c = PQconnectdb(file.server.c_str());
  std::string sql = "SELECT state FROM pg_stat_activity WHERE pid = " + std::to_string(b->ServerProcess());
  PGresult* r = PQexec(c, sql.c_str());
  bool open = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1 &&
              std::string(PQgetvalue(r, 0, 0)).find("in transaction") != std::string::npos;
  PQclear(r);
  PQfinish(c);
  return open;
}

// True when the dataset in dir keeps its tables on a server.
inline bool OnServer(const std::string& dir) { return DatasetKind(dir + "/") == StoreKind::kPostgres; }

// Runs sql (server: the same, or server_sql when given) on the dataset in
// dir through a connection of its own; the first result row's first column
// into *value when asked for. "" when done, else why not.
inline std::string OtherConnection(const std::string& dir, const std::string& sql,
                                   const std::string& server_sql = std::string(),
                                   long* value = nullptr) {
  if (!OnServer(dir)) {
    sqlite3* db = nullptr;
    std::string why;
    if (sqlite3_open((dir + "/dataset.db").c_str(), &db) != SQLITE_OK) why = "cannot open";
    sqlite3_busy_timeout(db, 10000);
    sqlite3_stmt* s = nullptr;
    if (why.empty() && value != nullptr) {
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK ||
          sqlite3_step(s) != SQLITE_ROW)
        why = sqlite3_errmsg(db);
      else
        *value = static_cast<long>(sqlite3_column_int64(s, 0));
      sqlite3_finalize(s);
    } else if (why.empty() && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
      why = sqlite3_errmsg(db);
    }
    sqlite3_close(db);
    return why;
  }
  PgDatasetFile file;
  if (ReadPgDatasetFile(dir + "/", &file) != 0) return "no dataset.pg";
  PGconn* c = PQconnectdb(file.server.c_str());
  std::string why;
  if (PQstatus(c) != CONNECTION_OK) why = PQerrorMessage(c);
  if (why.empty()) {
    char* q = PQescapeIdentifier(c, file.schema.c_str(), file.schema.size());
    std::string text = "SET search_path TO " + std::string(q) + "; " +
                       (server_sql.empty() ? sql : server_sql);
    PQfreemem(q);
    PGresult* r = PQexec(c, text.c_str());
    ExecStatusType st = PQresultStatus(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) why = PQresultErrorMessage(r);
    else if (value != nullptr && PQntuples(r) > 0) *value = std::atol(PQgetvalue(r, 0, 0));
    else if (value != nullptr) why = "no row";
    PQclear(r);
  }
  PQfinish(c);
  return why;
}

// A count (or any integer) as another connection sees it; -1 when it cannot be read.
inline long OtherConnectionCount(const std::string& dir, const std::string& sql) {
  long n = -1;
  return OtherConnection(dir, sql, std::string(), &n).empty() ? n : -1;
}
