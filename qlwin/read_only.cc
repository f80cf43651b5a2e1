// EngSetReadOnly: the open dataset's connection refuses every change
// (SQLite's query_only), and the OAM refuses every file it would write.
#include <sqlite3.h>

#include "qlwin/engine.h"
#include "qlwin/qlwin.h"
#include "qlwin/store.h"

namespace {
constexpr const char* kReadOnlyText =
    "the dataset is open read-only (a dry run): nothing may be written";
}  // namespace

bool StoreReadOnly() {
  sqlite3* db = StoreDb();
  if (db == nullptr) return false;
  sqlite3_stmt* s = nullptr;
  bool on = false;
  if (sqlite3_prepare_v2(db, "PRAGMA query_only", -1, &s, nullptr) == SQLITE_OK &&
      sqlite3_step(s) == SQLITE_ROW)
    on = sqlite3_column_int(s, 0) != 0;
  sqlite3_finalize(s);
  return on;
}

int StoreReadOnlyRefusal() { return StoreFail(kEngOwnText, kReadOnlyText); }

int EngSetReadOnly(int on) {
  if (!StoreIsOpen()) {
    ApiCall call;
    return StoreFail(kEngFileNotOpen);
  }
  if (on && EngCommit() != 0) return -1;
  ApiCall call;
  StoreClearError();
  int rc = sqlite3_exec(StoreDb(), on ? "PRAGMA query_only = ON" : "PRAGMA query_only = OFF",
                        nullptr, nullptr, nullptr);
  return rc == SQLITE_OK ? 0 : StoreSqlFail(rc, "read-only");
}
