// Activity records in the order they were stored (qlwin/qlwin_admin.h):
// the row id of the activity table is that order.
#include <cstring>

#include "qlwin/layout/activity.h"
#include "qlwin/qlwin.h"
#include "qlwin/qlwin_admin.h"
#include "qlwin/engine.h"
#include "qlwin/fault.h"
#include "qlwin/store.h"

int EngReadStoredActivity(int64_t after, int max, int64_t* positions, void* records) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngReadStoredActivity", &frc)) return frc;
  if (RequireOpen() != 0) return -1;
  if (max <= 0 || positions == nullptr || records == nullptr) return StoreFail(kEngInvalidParam);
  // The records this process's open group holds come first into the table.
  if (FlushActivity() != 0) return -1;
  sqlite3_stmt* s = Stmt("SELECT id, rec FROM activity WHERE id > ?1 ORDER BY id LIMIT ?2");
  if (s == nullptr) return StoreSqlFail(sqlite3_errcode(StoreDb()), "activity");
  sqlite3_bind_int64(s, 1, after);
  sqlite3_bind_int(s, 2, max);
  auto* out = static_cast<unsigned char*>(records);
  constexpr int kSize = layout::activity::kSize;
  int n = 0;
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    positions[n] = sqlite3_column_int64(s, 0);
    // A record of another size is damage (QLAdmin check names it): it is
    // handed on cut or zero-filled to its size rather than skipped.
    int bytes = sqlite3_column_bytes(s, 1);
    unsigned char* rec = out + static_cast<size_t>(n) * kSize;
    std::memset(rec, 0, kSize);
    if (bytes > 0) std::memcpy(rec, sqlite3_column_blob(s, 1), bytes < kSize ? bytes : kSize);
    ++n;
  }
  sqlite3_reset(s);
  if (rc != SQLITE_DONE) return StoreSqlFail(rc, "activity");
  return n;
}
