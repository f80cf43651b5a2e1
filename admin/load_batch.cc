/*
 * Wraps one load in an engine batch, with open_ telling whether a rollback is still possible.
 */
#include "admin/load_batch.h"

#include "admin/admin_dataset.h"
#include "qlwin/qlwin_admin.h"

int LoadBatch::Begin(std::string* error) {
  if (EngBeginBatch() != 0) {
    *error = "cannot start the load: " + EngineErrorText(-1);
    return 200;
  }
  open_ = true;
  return 0;
}

int LoadBatch::Commit(std::string* error) {
  // Cleared first, so Abandon after a failed commit does not end the batch again.
  open_ = false;
  if (EngEndBatch(1) != 0) {
    *error = "cannot commit the load: " + EngineErrorText(-1);
    return 200;
  }
  return 0;
}

bool LoadBatch::Abandon() {
  if (!open_) return false;
  open_ = false;
  return EngEndBatch(0) == 0;
}
