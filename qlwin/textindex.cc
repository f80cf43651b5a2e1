// The text index (qlwin/textindex.h) and EngIndexText.
#include "qlwin/textindex.h"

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
#include "qlwin/storage_session.h"
#include "qlwin/store.h"
#include "qlwin/textindex_source.h"

namespace {

std::string CreateSql() {
  std::string sql = "CREATE VIRTUAL TABLE IF NOT EXISTS doc_text USING fts5(";
  for (int i = 0; i < kTextColumnCount; ++i) {
    if (i) sql += ", ";
    sql += kTextColumns[i].column;
  }
  sql += ", tokenize = 'unicode61')";
  return sql;
}

const char* InsertSql() {
  static const std::string sql = [] {
    std::string s = "INSERT INTO doc_text(rowid";
    for (const TextColumn& c : kTextColumns) s += std::string(", ") + std::string(c.column);
    s += ") VALUES(?1";
    for (int i = 0; i < kTextColumnCount; ++i) s += ", ?" + std::to_string(i + 2);
    s += ")";
    return s;
  }();
  return sql.c_str();
}

int Step(sqlite3_stmt* st, const char* where) {
  int rc = sqlite3_step(st);
  sqlite3_reset(st);
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) return StoreSqlFail(rc, where);
  return 0;
}

std::string CommentText(uint32_t doc) {
  std::string text;
  if (StoreGetComment(doc, &text) != 0) return {};
  return IndexText(text.data(), text.size());
}

}  // namespace

int TextIndexCreateSchema(sqlite3* db) {
  char* err = nullptr;
  int rc = sqlite3_exec(db, CreateSql().c_str(), nullptr, nullptr, &err);
  sqlite3_free(err);
  return rc == SQLITE_OK ? 0 : kEngDatabaseError;
}

namespace {

// Whether the open dataset's index keeps FTS5's docsize table (one row per
// indexed document, rowid = document number, written and removed with the
// entry in the same statement): looked up once per storage session.
bool HasDocsizeTable() {
  static uint64_t checked = 0;
  static bool has = false;
  uint64_t g = StorageSessionGeneration();
  if (checked != g) {
    sqlite3_stmt* st = nullptr;
    has = sqlite3_prepare_v2(StoreDb(),
                             "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND "
                             "name = 'doc_text_docsize'",
                             -1, &st, nullptr) == SQLITE_OK &&
          sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    checked = g;
  }
  return has;
}

}  // namespace

namespace {

// The text-index request of the open group for doc that is still to be
// done: 1 index it, 0 take it out, -1 none.
int PendingRequest(uint32_t doc) {
  const Engine* e = TheEngine();
  if (e == nullptr) return -1;
  for (auto it = e->pending_index.rbegin(); it != e->pending_index.rend(); ++it)
    if (it->first == doc) return it->second ? 1 : 0;
  return -1;
}

int RemoveNow(uint32_t doc) {
  sqlite3_stmt* st = StorageStatement("DELETE FROM doc_text WHERE rowid = ?1");
  if (!st) return -1;
  sqlite3_bind_int64(st, 1, doc);
  return Step(st, "text index delete");
}

// The entry of doc built from its profile, comment and file as they are now.
int PutNow(uint32_t doc) {
  namespace pr = layout::profile;
  unsigned char profile[pr::kSize];
  std::string loc, file;
  if (int rc = OamOwnPlace(doc, 0, &loc, &file, &profile)) return StoreFail(rc);
  TextColumns cols;
  ProfileTextColumns(profile, &cols);
  cols[kTextColumnCount - 2] = CommentText(doc);
  if (!loc.empty() && !file.empty()) cols[kTextColumnCount - 1] = PlainFileText(JoinStoragePath(loc, file));
  if (int rc = RemoveNow(doc)) return rc;
  sqlite3_stmt* st = StorageStatement(InsertSql());
  if (!st) return -1;
  sqlite3_bind_int64(st, 1, doc);
  for (int i = 0; i < kTextColumnCount; ++i)
    sqlite3_bind_text(st, i + 2, cols[i].data(), static_cast<int>(cols[i].size()), SQLITE_STATIC);
  int rc = Step(st, "text index insert");
  sqlite3_clear_bindings(st);
  return rc;
}

}  // namespace

bool TextIndexHas(uint32_t doc) {
  if (int pending = PendingRequest(doc); pending >= 0) return pending == 1;
  // Runs for every profile rewrite: a plain rowid look-up in the docsize
  // table costs a fraction of a query through the FTS5 virtual table.
  sqlite3_stmt* st = StorageStatement(HasDocsizeTable() ? "SELECT 1 FROM doc_text_docsize WHERE id = ?1"
                                                        : "SELECT 1 FROM doc_text WHERE rowid = ?1");
  if (!st) return false;
  sqlite3_bind_int64(st, 1, doc);
  bool found = sqlite3_step(st) == SQLITE_ROW;
  sqlite3_reset(st);
  return found;
}

int TextIndexRemove(uint32_t doc) {
  Engine* e = TheEngine();
  if (e == nullptr) return StoreFail(kEngFileNotOpen);
  e->pending_index.emplace_back(doc, false);
  return 0;
}

int TextIndexPut(uint32_t doc) {
  Engine* e = TheEngine();
  if (e == nullptr) return StoreFail(kEngFileNotOpen);
  namespace pr = layout::profile;
  unsigned char key[pr::kSize] = {};
  unsigned char profile[pr::kSize];
  layout::PutU32(key, pr::kDocNumber, doc);
  if (StoreGet(kTabProfile, 1, key, profile) != 0) return -1;  // -101 recorded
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
  int rc = 0;
  for (size_t i = 0; i < work.size() && rc == 0; ++i) {
    const auto [doc, put] = work[i];
    if (last[doc] != i) continue;
    rc = put ? PutNow(doc) : RemoveNow(doc);
    // A document deleted after it was queued leaves no entry.
    if (rc != 0 && put && EngGetLastError() == kEngNotFound) rc = RemoveNow(doc);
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
  if ((rc = StoreWriteBegin())) return rc;
  rc = index == 1 ? TextIndexPut(doc) : TextIndexRemove(doc);
  return StoreWriteEnd(rc);
}
