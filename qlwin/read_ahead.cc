// The view mark (qlwin/include/qlwin/qlwin_readahead.h).
//
// Another process's commit is seen through PRAGMA data_version, which
// changes, for this connection, only when another connection has committed:
// it is read once per transaction of ours (the first time a mark is asked
// for in it) and compared with the value read in the transaction before.
// Within one transaction (a read snapshot, or a write group, which holds
// the write lock) nobody else's commit can become visible.
#include "qlwin/read_ahead.h"

#include <atomic>

#include "qlwin/engine.h"
#include "qlwin/qlwin_readahead.h"
#include "qlwin/store.h"

namespace {

// Global, not per Engine: a mark taken before a close never equals one
// taken after the next open.
std::atomic<uint64_t> g_serial{1};

}  // namespace

void ViewChanged() { ++g_serial; }

void ViewProfileWritten(uint32_t doc) {
  Engine* e = TheEngine();
  if (e != nullptr && doc >= e->watch_low && doc <= e->watch_high) ++g_serial;
}

void EngWatchProfiles(uint32_t low, uint32_t high) {
  ApiCall call(true);
  Engine* e = TheEngine();
  if (e == nullptr) return;
  e->watch_low = low;
  e->watch_high = high;
}

uint64_t EngViewMark() {
  ApiCall call(true);
  Engine* e = TheEngine();
  if (e == nullptr) return ++g_serial;
  // ApiCall(true) opens no read transaction: this call does, as a reading
  // call would, so that the version read is the one its reads see.
  if (!e->in_group && !e->in_read) BeginReadTransaction(e);
  if (!e->in_group && !e->in_read) return ++g_serial;  // every read on its own
  if (e->version_txn != e->txn_serial) {
    sqlite3_stmt* s = Stmt("PRAGMA data_version");
    int64_t version = -1;
    if (s != nullptr && sqlite3_step(s) == SQLITE_ROW) version = sqlite3_column_int64(s, 0);
    if (s != nullptr) sqlite3_reset(s);
    if (version < 0 || version != e->data_version) ++g_serial;
    e->data_version = version;
    e->version_txn = e->txn_serial;
  }
  return g_serial;
}
