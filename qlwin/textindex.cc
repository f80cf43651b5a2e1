// The text index (qlwin/textindex.h) and EngIndexText.
#include "qlwin/textindex.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qlwin/layout/profile.h"
#include "qlwin/qlwin.h"
#include "qlwin/engine.h"
#include "qlwin/fault.h"
#include "qlwin/oam_internal.h"
#include "qlwin/storage_root.h"
#include "qlwin/store.h"
#include "qlwin/textindex_source.h"

namespace {

std::string CommentText(uint32_t doc) {
  std::string text;
  if (StoreGetComment(doc, &text) != 0) return {};
  return IndexText(text.data(), text.size());
}

// The text-index request of the open group for doc that is still to be
// done: 1 index it, 0 take it out, -1 none.
int PendingRequest(uint32_t doc) {
  const Engine* e = TheEngine();
  if (e == nullptr) return -1;
  for (auto it = e->pending_index.rbegin(); it != e->pending_index.rend(); ++it)
    if (it->first == doc) return it->second ? 1 : 0;
  return -1;
}

// The entry of doc built from its profile, comment and file as they are now
// (one statement: the back end replaces an entry doc may have).
int PutNow(uint32_t doc) {
  namespace pr = layout::profile;
  unsigned char profile[pr::kSize];
  std::string loc, file;
  if (int rc = OamOwnPlace(doc, 0, &loc, &file, &profile)) return StoreFail(rc);
  TextColumns cols;
  ProfileTextColumns(profile, &cols);
  cols[kTextColumnCount - 2] = CommentText(doc);
  if (!loc.empty() && !file.empty()) cols[kTextColumnCount - 1] = PlainFileText(JoinStoragePath(loc, file));
  return TheStore()->TextIndexPut(doc, cols);
}

}  // namespace

bool TextIndexHas(uint32_t doc) {
  if (int pending = PendingRequest(doc); pending >= 0) return pending == 1;
  return TheStore()->TextIndexHas(doc);
}

int TextIndexRemove(uint32_t doc) {
  Engine* e = TheEngine();
  if (e == nullptr) return StoreFail(kEngFileNotOpen);
  e->pending_index.emplace_back(doc, false);
  return 0;
}

int TextIndexPut(uint32_t doc, const void* stored) {
  Engine* e = TheEngine();
  if (e == nullptr) return StoreFail(kEngFileNotOpen);
  if (stored == nullptr) {
    namespace pr = layout::profile;
    unsigned char key[pr::kSize] = {};
    unsigned char profile[pr::kSize];
    layout::PutU32(key, pr::kDocNumber, doc);
    if (StoreGet(kTabProfile, 1, key, profile) != 0) return -1;  // -101 recorded
  }
  e->pending_index.emplace_back(doc, true);
  return 0;
}

int FlushTextIndex() {
  Engine* e = TheEngine();
  if (e == nullptr || e->pending_index.empty() || e->depth > 0) return 0;
  std::vector<std::pair<uint32_t, bool>> work;
  work.swap(e->pending_index);
  e->index_mark = 0;
  // Each document's last request is the one that counts.
  std::unordered_map<uint32_t, size_t> last;
  for (size_t i = 0; i < work.size(); ++i) last[work[i].first] = i;
  // The flush is done like one operation: what it calls of the engine (the
  // strings, the control record) never commits the group half-way.
  ++e->depth;
  std::vector<uint32_t> docs;
  for (const auto& [doc, at] : last) docs.push_back(doc);
  std::sort(docs.begin(), docs.end());
  int rc = TheStore()->LockTextIndexEntries(docs);
  for (size_t i = 0; i < work.size() && rc == 0; ++i) {
    const auto [doc, put] = work[i];
    if (last[doc] != i) continue;
    rc = put ? PutNow(doc) : TheStore()->TextIndexRemove(doc);
    // A document deleted after it was queued leaves no entry.
    if (rc != 0 && put && EngGetLastError() == kEngNotFound) rc = TheStore()->TextIndexRemove(doc);
  }
  --e->depth;
  if (rc != 0) {
    int saved = EngGetLastError();
    StoreRollbackGroup();
    return StoreFail(saved != 0 ? saved : kEngDatabaseError);
  }
  return 0;
}

int EngIndexText(int index, uint32_t doc) {
  ApiCall call;
  int rc;
  if (FaultCheck("EngIndexText", &rc)) return rc;
  StoreClearError();
  if (!StoreIsOpen()) return StoreFail(kEngFileNotOpen);
  if (index != 0 && index != 1) return StoreFail(kEngInvalidParam);
  if ((rc = StoreWriteBeginSingle())) return rc;  // held work: nothing to undo but the request
  rc = index == 1 ? TextIndexPut(doc) : TextIndexRemove(doc);
  return StoreWriteEnd(rc);
}
