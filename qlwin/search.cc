// EngSearch and EngFreeSearch: QuickSeek strings over the text index.
//
// The string is parsed by our own parser (qlwin/search_parse.h) into an FTS5
// query that is bound as a parameter; the SQL around it is fixed text. Hits
// come in document-number order.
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

constexpr const char* kMatchSql =
    "SELECT rowid FROM doc_text WHERE doc_text MATCH ?1 ORDER BY rowid LIMIT ?2";
constexpr const char* kComplementSql =
    "SELECT rowid FROM doc_text WHERE rowid NOT IN "
    "(SELECT rowid FROM doc_text WHERE doc_text MATCH ?1) ORDER BY rowid LIMIT ?2";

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
  sqlite3_stmt* st = StorageStatement(query.complement ? kComplementSql : kMatchSql);
  if (!st) return -1;
  sqlite3_bind_text(st, 1, query.match.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int64(st, 2, static_cast<sqlite3_int64>(maxHits) + 1);
  std::vector<uint32_t> hits;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW)
    hits.push_back(static_cast<uint32_t>(sqlite3_column_int64(st, 0)));
  sqlite3_reset(st);
  if (rc != SQLITE_DONE) {
    // Our query text is always well-formed; an FTS5 refusal still means the
    // search string could not be run, never a damaged dataset.
    if (rc == SQLITE_ERROR) {
      StoreFail(kEngOwnText, std::string("QuickSeek: ") + sqlite3_errmsg(StoreDb()));
      return kEngInvalidParam;
    }
    return StoreSqlFail(rc, "search");
  }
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
