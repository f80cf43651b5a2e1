// The dataset's control record (one row of the control table).
#include <cstring>

#include "qlwin/qlwin.h"
#include "qlwin/qlwin_admin.h"
#include "qlwin/engine.h"
#include "qlwin/fault.h"
#include "qlwin/store.h"

int EngReadControl(void* buffer) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngReadControl", &frc)) return frc;
  if (RequireOpen() != 0) return -1;
  if (buffer == nullptr) return StoreFail(kEngInvalidParam);
  sqlite3_stmt* s = Stmt("SELECT rec FROM control WHERE id = 1");
  int rc = sqlite3_step(s);
  int result = 0;
  if (rc == SQLITE_ROW && sqlite3_column_bytes(s, 0) == kControlSize)
    std::memcpy(buffer, sqlite3_column_blob(s, 0), kControlSize);
  else if (rc == SQLITE_ROW || rc == SQLITE_DONE)
    result = StoreFail(kEngControlError);
  else
    result = StoreSqlFail(rc, "control record");
  sqlite3_reset(s);
  return result;
}

int EngWriteControl(const void* control) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngWriteControl", &frc)) return frc;
  if (RequireOpen() != 0) return -1;
  if (control == nullptr) return StoreFail(kEngInvalidParam);
  if (StoreWriteBeginSingle() != 0) return -1;  // one INSERT ... ON CONFLICT
  sqlite3_stmt* s = Stmt("INSERT INTO control(id, rec) VALUES (1, ?1) "
                         "ON CONFLICT(id) DO UPDATE SET rec = excluded.rec");
  sqlite3_bind_blob(s, 1, control, kControlSize, SQLITE_TRANSIENT);
  int rc = sqlite3_step(s);
  sqlite3_reset(s);
  return StoreWriteEnd(rc == SQLITE_DONE ? 0 : StoreSqlFail(rc, "control record"));
}
