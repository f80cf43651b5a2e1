// The SQLite back end's text index: the FTS5 table doc_text in dataset.db,
// one row per indexed document (rowid = document number), columns in
// qlwin/textindex_columns.h, texts as UTF-8 so that the unicode61 tokenizer
// folds case and diacritics. A QuickSeek query reaches it as an FTS5 query
// bound as a parameter (qlwin/search_parse.h); the SQL around it is fixed.
#include <string>

#include "qlwin/qlwin.h"
#include "qlwin/sqlite_backend.h"
#include "qlwin/store.h"
#include "qlwin/textindex_columns.h"

namespace {

// One statement, which replaces the entry a document may have: a delete
// and an insert would need a savepoint around them, and a savepoint makes
// FTS5 write out what it holds for the transaction at every document.
std::string InsertSql() {
  std::string s = "INSERT OR REPLACE INTO doc_text(rowid";
  for (const TextColumn& c : kTextColumns) s += std::string(", ") + std::string(c.column);
  s += ") VALUES(?1";
  for (int i = 0; i < kTextColumnCount; ++i) s += ", ?" + std::to_string(i + 2);
  s += ")";
  return s;
}

constexpr const char* kMatchSql =
    "SELECT rowid FROM doc_text WHERE doc_text MATCH ?1 ORDER BY rowid LIMIT ?2";
constexpr const char* kComplementSql =
    "SELECT rowid FROM doc_text WHERE rowid NOT IN "
    "(SELECT rowid FROM doc_text WHERE doc_text MATCH ?1) ORDER BY rowid LIMIT ?2";

}  // namespace

std::string SqliteTextIndexSchema() {
  std::string sql = "CREATE VIRTUAL TABLE IF NOT EXISTS doc_text USING fts5(";
  for (int i = 0; i < kTextColumnCount; ++i) {
    if (i) sql += ", ";
    sql += kTextColumns[i].column;
  }
  sql += ", tokenize = 'unicode61')";
  return sql;
}

// Whether the open dataset's index keeps FTS5's docsize table (one row per
// indexed document, rowid = document number, written and removed with the
// entry in the same statement): looked up once per connection.
bool SqliteBackend::HasDocsizeTable() {
  if (docsize_ < 0) {
    sqlite3_stmt* st = nullptr;
    docsize_ = sqlite3_prepare_v2(db_,
                                  "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND "
                                  "name = 'doc_text_docsize'",
                                  -1, &st, nullptr) == SQLITE_OK &&
               sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
  }
  return docsize_ == 1;
}

bool SqliteBackend::TextIndexHas(uint32_t doc) {
  // Whether the index holds any entry is asked once per transaction (nobody
  // else writes while it lasts; an entry written in it counts at once), so
  // that rewriting the profiles of a dataset that indexes nothing costs no
  // look-up per profile.
  if (!sqlite3_get_autocommit(db_)) {
    if (empty_txn_ != txn_) {
      StoreStatement* any = Statement(HasDocsizeTable() ? "SELECT 1 FROM doc_text_docsize LIMIT 1"
                                                        : "SELECT 1 FROM doc_text LIMIT 1");
      if (any == nullptr) return false;
      index_empty_ = any->Step("text index") == kStoreDone;
      any->Reset();
      empty_txn_ = txn_;
    }
    if (index_empty_) return false;
  }
  // Runs for every profile rewrite: a plain rowid look-up in the docsize
  // table costs a fraction of a query through the FTS5 virtual table.
  StoreStatement* st = Statement(HasDocsizeTable() ? "SELECT 1 FROM doc_text_docsize WHERE id = ?1"
                                                   : "SELECT 1 FROM doc_text WHERE rowid = ?1");
  if (st == nullptr) return false;
  st->BindInt(1, doc);
  bool found = st->Step("text index") == kStoreRow;
  st->Reset();
  return found;
}

int SqliteBackend::TextIndexRemove(uint32_t doc) {
  StoreStatement* st = Statement("DELETE FROM doc_text WHERE rowid = ?1");
  if (st == nullptr) return -1;
  st->BindInt(1, doc);
  int r = st->Step("text index delete");
  st->Reset();
  return r < 0 ? -1 : 0;
}

int SqliteBackend::TextIndexPut(uint32_t doc, const TextColumns& cols) {
  static const std::string sql = InsertSql();
  StoreStatement* st = Statement(sql);
  if (st == nullptr) return -1;
  st->BindInt(1, doc);
  // The texts (a file's up to 16 MiB) are bound where they are, not copied.
  sqlite3_stmt* s = static_cast<SqliteStatement*>(st)->raw();
  for (int i = 0; i < kTextColumnCount; ++i)
    sqlite3_bind_text(s, i + 2, cols[i].data(), static_cast<int>(cols[i].size()), SQLITE_STATIC);
  index_empty_ = false;
  int r = st->Step("text index insert");
  st->Reset();
  return r < 0 ? -1 : 0;
}

int SqliteBackend::TextIndexClear() {
  StoreStatement* st = Statement("DELETE FROM doc_text");
  if (st == nullptr) return -1;
  int r = st->Step("text index clear");
  st->Reset();
  return r < 0 ? -1 : 0;
}

int SqliteBackend::TextIndexDocuments(std::vector<uint32_t>* docs) {
  StoreStatement* st = Statement("SELECT rowid FROM doc_text ORDER BY rowid");
  if (st == nullptr) return -1;
  int r;
  while ((r = st->Step("text index")) == kStoreRow) docs->push_back(static_cast<uint32_t>(st->Int(0)));
  st->Reset();
  return r < 0 ? -1 : 0;
}

int SqliteBackend::Search(const QuickSeekQuery& query, int max, std::vector<uint32_t>* hits,
                          std::string* why) {
  StoreStatement* st = Statement(query.complement ? kComplementSql : kMatchSql);
  if (st == nullptr) return -1;
  st->BindText(1, query.match);
  st->BindInt(2, static_cast<int64_t>(max) + 1);
  sqlite3_stmt* s = static_cast<SqliteStatement*>(st)->raw();
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW)
    hits->push_back(static_cast<uint32_t>(sqlite3_column_int64(s, 0)));
  int result = 0;
  if (rc != SQLITE_DONE) {
    // Our query text is always well-formed; an FTS5 refusal still means the
    // search string could not be run, never a damaged dataset.
    if (rc == SQLITE_ERROR) {
      *why = sqlite3_errmsg(db_);
      result = kEngInvalidParam;
    } else {
      result = SqliteFail(db_, rc, "search");
    }
  }
  st->Reset();
  return result;
}
