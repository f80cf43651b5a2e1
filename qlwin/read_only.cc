// EngSetReadOnly: the open dataset's connection refuses every change (the
// back end's read-only mode), and the OAM refuses every file it would write.
#include "qlwin/engine.h"
#include "qlwin/qlwin.h"
#include "qlwin/store.h"

namespace {
constexpr const char* kReadOnlyText =
    "the dataset is open read-only (a dry run): nothing may be written";
}  // namespace

bool StoreReadOnly() { return TheStore() != nullptr && TheStore()->ReadOnly(); }

int StoreReadOnlyRefusal() { return StoreFail(kEngOwnText, kReadOnlyText); }

int EngSetReadOnly(int on) {
  if (!StoreIsOpen()) {
    ApiCall call;
    return StoreFail(kEngFileNotOpen);
  }
  if (on && EngCommit() != 0) return -1;
  ApiCall call;
  StoreClearError();
  return TheStore()->SetReadOnly(on != 0);
}
