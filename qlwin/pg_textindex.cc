// The PostgreSQL back end's text index: the table doc_text (doc, tsv) with a
// GIN index on the tsvector; entries and queries as qlwin/pg_text.h builds
// them, always bound as parameters.
#include <cstring>
#include <string>

#include "qlwin/pg_backend.h"
#include "qlwin/pg_text.h"
#include "qlwin/qlwin.h"
#include "qlwin/store.h"

// The entries' rows are locked, in number order (two groups then wait for
// each other in one direction only): a group that is writing one of them
// holds it until it commits, and after the wait the entry is built from
// what that group committed. Row locks take no room in the server's lock
// table, however many entries a group writes. (An entry that no committed
// row holds yet has nothing to lock; its document counts as not indexed
// for other processes until then, so they write no entry of it.)
int PgBackend::LockTextIndexEntries(const std::vector<uint32_t>& docs) {
  if (docs.empty()) return 0;
  std::string list = "{";
  for (uint32_t doc : docs) {
    if (list.size() > 1) list += ",";
    list += std::to_string(doc);
  }
  list += "}";
  StoreStatement* s = Statement(
      "SELECT count(*) FROM (SELECT doc FROM doc_text WHERE doc = ANY(?1::bigint[]) ORDER BY doc "
      "FOR UPDATE) AS l");
  s->BindText(1, list);
  int r = s->Step("text index lock");
  s->Reset();
  return r < 0 ? -1 : 0;
}

int PgBackend::TextIndexPut(uint32_t doc, const TextColumns& cols) {
  std::string tsv = TsVectorText(cols);
  StoreStatement* s = Statement(
      "INSERT INTO doc_text (doc, tsv) VALUES (?1, ?2::tsvector) "
      "ON CONFLICT (doc) DO UPDATE SET tsv = excluded.tsv");
  s->BindInt(1, doc);
  s->BindText(2, tsv);
  int r = s->Step("text index insert");
  s->Reset();
  return r < 0 ? -1 : 0;
}

int PgBackend::TextIndexRemove(uint32_t doc) {
  StoreStatement* s = Statement("DELETE FROM doc_text WHERE doc = ?1");
  s->BindInt(1, doc);
  int r = s->Step("text index delete");
  s->Reset();
  return r < 0 ? -1 : 0;
}

int PgBackend::TextIndexClear() {
  StoreStatement* s = Statement("DELETE FROM doc_text");
  int r = s->Step("text index clear");
  s->Reset();
  return r < 0 ? -1 : 0;
}

bool PgBackend::TextIndexHas(uint32_t doc) {
  if (hint_doc_ == static_cast<int64_t>(doc)) {
    hint_doc_ = -1;
    return hint_indexed_;
  }
  StoreStatement* s = Statement("SELECT 1 FROM doc_text WHERE doc = ?1");
  s->BindInt(1, doc);
  bool found = s->Step("text index") == kStoreRow;
  s->Reset();
  return found;
}

int PgBackend::TextIndexDocuments(std::vector<uint32_t>* docs) {
  int64_t after = -1;
  for (;;) {
    StoreStatement* s = Statement("SELECT doc FROM doc_text WHERE doc > ?1 ORDER BY doc LIMIT 10000");
    s->BindInt(1, after);
    int r, n = 0;
    while ((r = s->Step("text index")) == kStoreRow) {
      after = s->Int(0);
      docs->push_back(static_cast<uint32_t>(after));
      ++n;
    }
    s->Reset();
    if (r < 0) return -1;
    if (n == 0) return 0;
  }
}

// Inside a write group the search runs in a savepoint of its own: a query
// the server refuses must not spoil the group.
int PgBackend::Search(const QuickSeekQuery& query, int max, std::vector<uint32_t>* hits,
                      std::string* why) {
  std::string tsq = TsQueryText(query);
  if (Ready() != 0) return -1;
  const bool guarded = in_txn_;
  if (guarded && conn_->Exec("SAVEPOINT qlsearch", "search") != 0) return -1;
  std::string limit = std::to_string(static_cast<int64_t>(max) + 1);
  const char* params[] = {tsq.c_str(), limit.c_str()};
  PGresult* r = PQexecParams(
      conn_->raw(), "SELECT doc FROM doc_text WHERE tsv @@ $1::tsquery ORDER BY doc LIMIT $2", 2,
      nullptr, params, nullptr, nullptr, 0);
  int result = 0;
  if (PQresultStatus(r) == PGRES_TUPLES_OK) {
    for (int i = 0; i < PQntuples(r); ++i)
      hits->push_back(static_cast<uint32_t>(std::strtoul(PQgetvalue(r, i, 0), nullptr, 10)));
  } else {
    const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    std::string code = state != nullptr ? state : "";
    if (!conn_->Broken() && (code.compare(0, 2, "42") == 0 || code.compare(0, 2, "22") == 0 ||
                             code.compare(0, 2, "54") == 0)) {
      const char* m = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
      *why = m != nullptr ? m : "the server refused the query";
      result = kEngInvalidParam;
    } else {
      result = conn_->Fail(r, "search");
    }
  }
  PQclear(r);
  if (guarded) {
    const char* end = PQtransactionStatus(conn_->raw()) == PQTRANS_INERROR
                          ? "ROLLBACK TO SAVEPOINT qlsearch; RELEASE SAVEPOINT qlsearch"
                          : "RELEASE SAVEPOINT qlsearch";
    if (conn_->Exec(end, "search") != 0 && result == 0) result = -1;
  }
  return result;
}
