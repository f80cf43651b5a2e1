// What the floor programs share: each does with plain SQLite exactly the
// writes (or reads) one of our programs must make for its work, nothing
// more, so that the bench scripts can put our program beside it. They open
// the dataset's own database file, in WAL mode with synchronous=NORMAL as
// the engine does.
#pragma once

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

inline sqlite3* FloorOpen(const char* path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "cannot open %s\n", path);
    std::exit(2);
  }
  sqlite3_busy_timeout(db, 60000);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA temp_store=MEMORY",
               nullptr, nullptr, nullptr);
  return db;
}

inline void FloorExec(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
    std::exit(2);
  }
}

inline sqlite3_stmt* FloorPrepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
    std::exit(2);
  }
  return s;
}

inline void FloorStep(sqlite3* db, sqlite3_stmt* s) {
  int rc = sqlite3_step(s);
  sqlite3_reset(s);
  if (rc != SQLITE_DONE) {
    std::fprintf(stderr, "step: %s\n", sqlite3_errmsg(db));
    std::exit(2);
  }
}
