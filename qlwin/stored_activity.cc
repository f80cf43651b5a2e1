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
  Sql s("SELECT id, rec FROM activity WHERE id > ?1 ORDER BY id LIMIT ?2");
  s.BindInt(1, after);
  s.BindInt(2, max);
  auto* out = static_cast<unsigned char*>(records);
  constexpr int kSize = layout::activity::kSize;
  int n = 0;
  int rc;
  while ((rc = s.Step("activity")) == kStoreRow) {
    positions[n] = s.Int(0);
    // A record of another size is damage (QLAdmin check names it): it is
    // handed on cut or zero-filled to its size rather than skipped.
    std::string_view bytes = s.Bytes(1);
    unsigned char* rec = out + static_cast<size_t>(n) * kSize;
    std::memset(rec, 0, kSize);
    std::memcpy(rec, bytes.data(), bytes.size() < kSize ? bytes.size() : kSize);
    ++n;
  }
  return rc < 0 ? -1 : n;
}
