// The document-number counter. It lives in the dataset and is drawn by the
// back end atomically (qlwin/store_backend.h), so two processes never get the
// same number. A drawn number is past both the counter and the highest
// profile, so it is never one a profile has; a number that leaves the table
// (a deleted profile, a changed DocNumber) raises the counter, so it is never
// drawn again either. Inserts therefore write no counter.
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
  int64_t reached = -1;
  if (TheStore()->RaiseDocCounter(doc, &reached) != 0) return -1;
  if (reached >= 0) e->counter_seen = reached;
  return 0;
}

int EngNewDocNumber(void* target) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngNewDocNumber", &frc)) return frc;
  if (RequireOpen() != 0) return -1;
  if (target == nullptr) return StoreFail(kEngInvalidParam);
  if (StoreWriteBeginSingle() != 0) return -1;  // one statement
  int64_t n = 0;
  int rc = TheStore()->DrawDocNumber(&n);
  if (rc == 0 && n == 0)
    rc = StoreFail(kEngOwnText, "The dataset has no document-number counter.");
  else if (rc == 0 && n > 0xFFFFFFFFLL)
    rc = StoreFail(kEngOwnText, "The dataset's document numbers are used up.");
  if (rc == 0) TheEngine()->counter_seen = n;
  rc = StoreWriteEnd(rc);
  if (rc != 0) return rc;
  layout::PutU32(target, layout::Field{0, 4}, static_cast<uint32_t>(n));
  return 0;
}
