// For engine tests that reach into the SQLite back end (a full disk, a second
// connection): the open dataset's connection, or null when the dataset lives
// on another back end (such a test then skips).
#pragma once

#include <sqlite3.h>

#include "qlwin/sqlite_backend.h"
#include "qlwin/store.h"

inline sqlite3* OpenSqliteDb() {
  auto* b = dynamic_cast<SqliteBackend*>(TheStore());
  return b != nullptr ? b->db() : nullptr;
}
