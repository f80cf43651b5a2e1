// EngSearch and EngFreeSearch: QuickSeek strings over the text index.
//
// The string is parsed by our own parser (qlwin/search_parse.h) into a query
// of the back end's text index that is bound as a parameter; the SQL around
// it is fixed text. Hits come in document-number order.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qlwin/qlwin.h"
#include "qlwin/engine.h"
#include "qlwin/fault.h"
#include "qlwin/search_parse.h"
#include "qlwin/storage_session.h"
#include "qlwin/store.h"
#include "qlwin/textindex.h"

namespace {

// The hit list handed out last and not yet freed (-14 until it is).
uint32_t* g_outstanding = nullptr;

}  // namespace

int EngSearch(int flags, int* hitCount, int maxHits, uint32_t** hitList, const char* text) {
  ApiCall call;
  (void)flags;  // no flag changes what a search finds
  int rc;
  if (FaultCheck("EngSearch", &rc)) return rc;
  StoreClearError();
  if (!StoreIsOpen()) return StoreFail(kEngFileNotOpen);
  if (!hitCount || !hitList || !text || maxHits < 0) return StoreFail(kEngInvalidParam);
  if (g_outstanding) {
    StoreFail(kEngSearchNotFreed);
    return kEngSearchNotFreed;
  }
  *hitCount = 0;
  *hitList = nullptr;
  QuickSeekQuery query;
  std::string why;
  if (!ParseQuickSeek(text, &query, &why)) {
    StoreFail(kEngOwnText, "QuickSeek: " + why);
    return kEngInvalidParam;
  }
  // What the open group asked of the index is in it before it is searched.
  if (FlushTextIndex() != 0) return -1;
  std::vector<uint32_t> hits;
  rc = TheStore()->Search(query, maxHits, &hits, &why);
  if (rc == kEngInvalidParam) {
    StoreFail(kEngOwnText, "QuickSeek: " + why);
    return kEngInvalidParam;
  }
  if (rc != 0) return -1;
  if (hits.size() > static_cast<size_t>(maxHits)) {
    StoreFail(kEngTooManyHits);
    return kEngTooManyHits;
  }
  if (hits.empty()) return 0;
  auto* list = static_cast<uint32_t*>(std::malloc(hits.size() * sizeof(uint32_t)));
  if (!list) return StoreFail(kEngNoMemory);
  std::memcpy(list, hits.data(), hits.size() * sizeof(uint32_t));
  *hitList = list;
  *hitCount = static_cast<int>(hits.size());
  g_outstanding = list;
  return 0;
}

int EngFreeSearch(uint32_t** hitList) {
  ApiCall call;
  int rc;
  if (FaultCheck("EngFreeSearch", &rc)) return rc;
  StoreClearError();
  if (!hitList) return StoreFail(kEngInvalidParam);
  if (*hitList == g_outstanding) g_outstanding = nullptr;
  std::free(*hitList);
  *hitList = nullptr;
  return 0;
}
