// The dataset's control record (one row of the control table).
#include <cstring>

#include "qlwin/qlwin.h"
#include "qlwin/qlwin_admin.h"
#include "qlwin/engine.h"
#include "qlwin/fault.h"
#include "qlwin/store.h"

// The buffer must have room for kControlSize bytes; it is written only on success.
int EngReadControl(void* buffer) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngReadControl", &frc)) return frc;
  if (RequireOpen() != 0) return -1;
  if (buffer == nullptr) return StoreFail(kEngInvalidParam);
  Sql s("SELECT rec FROM control WHERE id = 1");
  int rc = s.Step("control record");
  if (rc < 0) return -1;
  // A missing row and a record of the wrong length give the same error. The length is tested first
  // because the copy below takes a fixed number of bytes.
  if (rc != kStoreRow || s.Bytes(0).size() != static_cast<size_t>(kControlSize))
    return StoreFail(kEngControlError);
  std::memcpy(buffer, s.Bytes(0).data(), kControlSize);
  return 0;
}

int EngWriteControl(const void* control) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngWriteControl", &frc)) return frc;
  if (RequireOpen() != 0) return -1;
  if (control == nullptr) return StoreFail(kEngInvalidParam);
  if (StoreWriteBeginSingle() != 0) return -1;  // one INSERT ... ON CONFLICT
  int rc;
  {
    // The row is made or replaced under the fixed id 1, the one EngReadControl asks for. The block
    // destroys the statement before StoreWriteEnd runs.
    Sql s("INSERT INTO control(id, rec) VALUES (1, ?1) "
          "ON CONFLICT(id) DO UPDATE SET rec = excluded.rec");
    s.BindBlob(1, control, kControlSize);
    rc = s.Run("control record");
  }
  // Takes the insert's result, so a failed insert still ends the write operation begun above.
  return StoreWriteEnd(rc);
}
