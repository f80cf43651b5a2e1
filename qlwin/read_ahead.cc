// The view mark (qlwin/include/qlwin/qlwin_readahead.h).
//
// Another process's commit is seen through the back end's view version
// (qlwin/store_backend.h), which changes only when the reads may come to see
// another connection's commit; it is compared with the value read last.
#include "qlwin/read_ahead.h"

#include <atomic>

#include "qlwin/engine.h"
#include "qlwin/qlwin_readahead.h"
#include "qlwin/store.h"

namespace {

// Global, not per Engine: a mark taken before a close never equals one
// taken after the next open.
std::atomic<uint64_t> g_serial{1};
// The profiles the walk holds read ahead (low > high: none). Set by the
// walk and read by the writes of the same program thread, without the
// engine lock: the walk narrows them before every document it hands out.
// A watch left from an earlier dataset only makes the mark change more
// often.
std::atomic<uint32_t> g_watch_low{1}, g_watch_high{0};

}  // namespace

void ViewChanged() { ++g_serial; }

void ViewProfileWritten(uint32_t doc) {
  if (doc >= g_watch_low.load(std::memory_order_relaxed) &&
      doc <= g_watch_high.load(std::memory_order_relaxed))
    ++g_serial;
}

void ViewWatched(uint32_t* low, uint32_t* high) {
  *low = g_watch_low.load(std::memory_order_relaxed);
  *high = g_watch_high.load(std::memory_order_relaxed);
}

void EngWatchProfiles(uint32_t low, uint32_t high) {
  g_watch_low.store(low, std::memory_order_relaxed);
  g_watch_high.store(high, std::memory_order_relaxed);
}

namespace {

// The mark, from the back end's view version inside the open transaction.
uint64_t MarkOf(Engine* e) {
  int64_t version = e->store->ViewVersion();
  if (version < 0) return ++g_serial;  // every read on its own
  if (version != e->data_version) ++g_serial;
  e->data_version = version;
  return g_serial;
}

}  // namespace

uint64_t EngViewMark() {
  {
    // The usual case, inside a transaction (the version is read once per
    // transaction), under the engine lock alone: the walk asks per document.
    EngineLock lock;
    Engine* e = TheEngine();
    if (e == nullptr) return ++g_serial;
    if (e->in_group || e->in_read) return MarkOf(e);
  }
  ApiCall call(true);
  Engine* e = TheEngine();
  if (e == nullptr) return ++g_serial;
  // ApiCall(true) opens no read transaction: this call does, as a reading
  // call would, so that the version read is the one its reads see.
  if (!e->in_group && !e->in_read) BeginReadTransaction(e);
  return MarkOf(e);
}
