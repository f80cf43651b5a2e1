// The document-number counter. It lives in the dataset (counters table) and
// is drawn inside a write operation, so two processes never get the same
// number: the write lock serialises them. A drawn number is past both the
// counter and the highest profile (one indexed step), so it is never one a
// profile has; a number that leaves the table (a deleted profile, a changed
// DocNumber) raises the counter, so it is never drawn again either. Inserts
// therefore write no counter.
#include "qlwin/qlwin.h"
#include "qlwin/layout/coding.h"
#include "qlwin/layout/profile.h"
#include "qlwin/engine.h"
#include "qlwin/fault.h"
#include "qlwin/store.h"

int RaiseCounter(uint32_t doc) {
  Engine* e = TheEngine();
  // The counter only grows, so a value already seen in this group that is
  // not below doc needs no write.
  if (e->counter_seen >= static_cast<int64_t>(doc)) return 0;
  sqlite3_stmt* s = Stmt("UPDATE counters SET value = max(value, ?1) WHERE name = 'docnumber' "
                         "RETURNING value");
  sqlite3_bind_int64(s, 1, doc);
  int rc = sqlite3_step(s);
  if (rc == SQLITE_ROW) e->counter_seen = sqlite3_column_int64(s, 0);
  sqlite3_reset(s);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return StoreSqlFail(rc, "counter");
  return 0;
}

int EngNewDocNumber(void* target) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngNewDocNumber", &frc)) return frc;
  if (RequireOpen() != 0) return -1;
  if (target == nullptr) return StoreFail(kEngInvalidParam);
  if (StoreWriteBeginSingle() != 0) return -1;  // one UPDATE
  int rc = 0;
  int64_t n = 0;
  sqlite3_stmt* s = Stmt("UPDATE counters SET value = max(value, "
                         "(SELECT coalesce(max(id), 0) FROM profiles)) + 1 "
                         "WHERE name = 'docnumber' RETURNING value");
  int r = sqlite3_step(s);
  if (r == SQLITE_ROW) n = sqlite3_column_int64(s, 0);
  if (r == SQLITE_ROW) r = sqlite3_step(s);
  sqlite3_reset(s);
  if (r != SQLITE_DONE)
    rc = StoreSqlFail(r, "counter");
  else if (n == 0)
    rc = StoreFail(kEngOwnText, "The dataset has no document-number counter.");
  else if (n > 0xFFFFFFFFLL)
    rc = StoreFail(kEngOwnText, "The dataset's document numbers are used up.");
  if (rc == 0) TheEngine()->counter_seen = n;
  rc = StoreWriteEnd(rc);
  if (rc != 0) return rc;
  layout::PutU32(target, layout::Field{0, 4}, static_cast<uint32_t>(n));
  return 0;
}
