// The text index (qlwin/textindex.h) and EngIndexText.
#include "qlwin/textindex.h"

#include <cstring>
#include <string>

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
    std::string s = "INSERT OR REPLACE INTO doc_text(rowid";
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

// Whether the index is known to hold no entry: asked once per transaction
// of ours (nobody else writes while it lasts; our own entries mark it as not
// empty at once), so that rewriting the profiles of a dataset that indexes
// nothing costs no look-up per profile.
struct EmptyIndex {
  uint64_t txn = ~uint64_t{0};  // the transaction it was asked in
  bool empty = false;
};
EmptyIndex g_empty;

bool IndexEmpty() {
  Engine* e = TheEngine();
  if (e == nullptr || (!e->in_group && !e->in_read)) return false;  // no transaction: ask each time
  if (g_empty.txn != e->txn_serial) {
    sqlite3_stmt* st = StorageStatement(HasDocsizeTable() ? "SELECT 1 FROM doc_text_docsize LIMIT 1"
                                                          : "SELECT 1 FROM doc_text LIMIT 1");
    if (!st) return false;
    g_empty.empty = sqlite3_step(st) == SQLITE_DONE;
    sqlite3_reset(st);
    g_empty.txn = e->txn_serial;
  }
  return g_empty.empty;
}

// An entry was written: the index is not empty.
void IndexNotEmpty() { g_empty.empty = false; }

}  // namespace

bool TextIndexHas(uint32_t doc) {
  if (IndexEmpty()) return false;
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
  sqlite3_stmt* st = StorageStatement("DELETE FROM doc_text WHERE rowid = ?1");
  if (!st) return -1;
  sqlite3_bind_int64(st, 1, doc);
  return Step(st, "text index delete");
}

int TextIndexPut(uint32_t doc, const void* stored) {
  namespace pr = layout::profile;
  unsigned char profile[pr::kSize];
  std::string loc, file;
  if (stored != nullptr) {
    std::memcpy(profile, stored, sizeof profile);
    loc = layout::TextString(profile, pr::kLocation);
    file = layout::TextString(profile, pr::kFile);
  } else if (int rc = OamOwnPlace(doc, 0, &loc, &file, &profile)) {
    return StoreFail(rc);
  }
  TextColumns cols;
  ProfileTextColumns(profile, &cols);
  cols[kTextColumnCount - 2] = CommentText(doc);
  if (!loc.empty() && !file.empty()) cols[kTextColumnCount - 1] = PlainFileText(JoinStoragePath(loc, file));
  // One statement, which replaces the entry the document may have: a
  // delete and an insert would need a savepoint, which makes FTS5 write
  // out what it holds for the transaction at every document.
  sqlite3_stmt* st = StorageStatement(InsertSql());
  if (!st) return -1;
  sqlite3_bind_int64(st, 1, doc);
  for (int i = 0; i < kTextColumnCount; ++i)
    sqlite3_bind_text(st, i + 2, cols[i].data(), static_cast<int>(cols[i].size()), SQLITE_STATIC);
  IndexNotEmpty();
  int rc = Step(st, "text index insert");
  sqlite3_clear_bindings(st);
  return rc;
}

int EngIndexText(int index, uint32_t doc) {
  ApiCall call;
  int rc;
  if (FaultCheck("EngIndexText", &rc)) return rc;
  StoreClearError();
  if (!StoreIsOpen()) return StoreFail(kEngFileNotOpen);
  if (index != 0 && index != 1) return StoreFail(kEngInvalidParam);
  if ((rc = StoreWriteBeginSingle())) return rc;  // one statement either way
  rc = index == 1 ? TextIndexPut(doc) : TextIndexRemove(doc);
  return StoreWriteEnd(rc);
}
