// The SQLite back end's records: reads by key, inserts, the compare-and-write
// of QL_update, deletes, activity records and the document-number counter.
//
// A read in key order is one indexed seek from a place ("the first row after
// (key bytes, row id)"); the statement is then left stepping, so that a walk
// costs one step per record until something else happens on the connection
// (a write or a commit stops it and the next read seeks again).
#include <cstring>
#include <string>

#include "qlwin/layout/activity.h"
#include "qlwin/qlwin.h"
#include "qlwin/sqlite_backend.h"
#include "qlwin/store.h"

namespace {

// Binds a key value: an INTEGER for integer keys, else a BLOB.
void BindKey(sqlite3_stmt* s, int index, const KeyDef& k, const std::string& bytes) {
  if (k.integer)
    sqlite3_bind_int64(s, index, KeyInteger(bytes));
  else
    sqlite3_bind_blob(s, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

std::string InsertSql(const TableDef& t) {
  std::string cols = "id, rec", vals = "?1, ?2";
  int n = 3;
  for (int i = 0; i < t.key_count; ++i) {
    if (t.keys[i].rowid) continue;
    cols += std::string(", ") + t.keys[i].column;
    vals += ", ?" + std::to_string(n++);
  }
  return std::string("INSERT INTO ") + t.name + "(" + cols + ") VALUES (" + vals + ")";
}

std::string ReplaceSql(const TableDef& t) {
  std::string sets = "id = ?1, rec = ?2";
  int n = 3;
  for (int i = 0; i < t.key_count; ++i) {
    if (t.keys[i].rowid) continue;
    sets += std::string(", ") + t.keys[i].column + " = ?" + std::to_string(n++);
  }
  return std::string("UPDATE ") + t.name + " SET " + sets + " WHERE id = ?" + std::to_string(n);
}

// QL_update's statement for a set of changing keys (bit i: keys[i]): the
// stored record is compared and rewritten in one step, inside the write
// transaction, so a record that another process changed since it was read
// is never overwritten. Only the key columns that change are written (an
// unchanged index entry is not touched).
//   UPDATE t SET rec = ?1 [, id = ?2] [, kN = ?n ...]
//   WHERE <primary key column> = ?p AND rec = ?r [RETURNING id]
// RETURNING only where the primary key is not the row id: SQLite gathers
// returned rows in a temporary table, which costs more than the rest of a
// one-row update; a row-id key's new row id is the key itself.
std::string RewriteSql(const TableDef& t, unsigned changing) {
  std::string sql = std::string("UPDATE ") + t.name + " SET rec = ?1";
  int n = 2;
  for (int i = 0; i < t.key_count; ++i)
    if (changing & (1u << i))
      sql += std::string(", ") + t.keys[i].column + " = ?" + std::to_string(n++);
  sql += std::string(" WHERE ") + t.keys[0].column + " = ?" + std::to_string(n) + " AND rec = ?" +
         std::to_string(n + 1);
  if (!t.keys[0].rowid) sql += " RETURNING id";
  return sql;
}

// Binds rec, the row id (for row-id keys) and every key column of a record.
// Returns the index of the first parameter after them. rec must stay as it
// is until the statement has been stepped and reset.
int BindRecord(sqlite3_stmt* s, const TableDef& t, const void* rec) {
  const KeyDef& pk = t.keys[0];
  if (pk.rowid)
    sqlite3_bind_int64(s, 1, KeyInteger(EncodeKey(pk, rec)));
  else
    sqlite3_bind_null(s, 1);
  sqlite3_bind_blob(s, 2, rec, t.size, SQLITE_STATIC);
  int n = 3;
  for (int i = 0; i < t.key_count; ++i) {
    if (t.keys[i].rowid) continue;
    BindKey(s, n++, t.keys[i], EncodeKey(t.keys[i], rec));
  }
  return n;
}

}  // namespace

sqlite3_stmt* SqliteBackend::Prepare(sqlite3_stmt** slot, const std::string& sql) {
  if (*slot == nullptr &&
      sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, slot, nullptr) !=
          SQLITE_OK)
    *slot = nullptr;
  return *slot;
}

sqlite3_stmt* SqliteBackend::KeyStatement(const TableDef& t, const KeyDef& k, Op op) {
  int ki = (&k == &t.keys[0]) ? 0 : 1;
  sqlite3_stmt** slot = &tables_[t.number].keys[ki].by_op[op];
  if (*slot != nullptr) return *slot;
  std::string c = k.column;
  std::string base = std::string("SELECT id, rec FROM ") + t.name;
  bool dup = !k.unique;
  std::string asc = dup ? " ORDER BY " + c + ", id" : " ORDER BY " + c;
  std::string desc = dup ? " ORDER BY " + c + " DESC, id DESC" : " ORDER BY " + c + " DESC";
  std::string sql;
  switch (op) {
    case kEq: sql = base + " WHERE " + c + " = ?1" + asc; break;
    case kGt: sql = base + " WHERE " + c + " > ?1" + asc; break;
    case kNext:
      sql = dup ? base + " WHERE (" + c + ", id) > (?1, ?2)" + asc : base + " WHERE " + c + " > ?1" + asc;
      break;
    case kPrev:
      sql = dup ? base + " WHERE (" + c + ", id) < (?1, ?2)" + desc
                : base + " WHERE " + c + " < ?1" + desc;
      break;
    default: sql = base + desc; break;
  }
  return Prepare(slot, sql);
}

// Steps s once. A row: copies it out; s stays stepping as the table's walk
// when live, else it is reset; returns 1. No row: resets s, returns 0.
int SqliteBackend::TakeRow(sqlite3_stmt* s, const TableDef& t, const KeyDef& k, bool live, Op op,
                           int64_t* out_id, std::string* rec) {
  int rc = sqlite3_step(s);
  if (rc == SQLITE_DONE) {
    sqlite3_reset(s);
    return 0;
  }
  if (rc != SQLITE_ROW) {
    SqliteFail(db_, rc, "read");
    sqlite3_reset(s);
    return -1;
  }
  *out_id = sqlite3_column_int64(s, 0);
  const void* blob = sqlite3_column_blob(s, 1);
  int size = sqlite3_column_bytes(s, 1);
  rec->assign(blob != nullptr ? static_cast<const char*>(blob) : "", static_cast<size_t>(size));
  if (live && size == t.size) {
    TableStatements& ts = tables_[t.number];
    ts.live = s;
    ts.live_key = k.number;
    ts.live_op = op;
    ts.live_id = *out_id;
  } else {
    sqlite3_reset(s);
  }
  return 1;
}

int SqliteBackend::ReadRecord(const TableDef& t, const KeyDef& k, StoreSeek seek,
                              const std::string& keyval, int64_t id, int64_t* out_id,
                              std::string* rec) {
  TableStatements& ts = tables_[t.number];
  Op op = seek == StoreSeek::kEqual     ? kEq
          : seek == StoreSeek::kGreater ? kGt
          : seek == StoreSeek::kNext    ? kNext
          : seek == StoreSeek::kPrev    ? kPrev
                                        : kLast;
  // The walk that gave the row at this place steps on (a row's key bytes
  // follow from its id as long as the walk runs: any write stops it).
  if ((op == kNext || op == kPrev) && ts.live != nullptr && ts.live_key == k.number &&
      ts.live_op == op && ts.live_id == id) {
    sqlite3_stmt* s = ts.live;
    ts.live = nullptr;
    return TakeRow(s, t, k, true, op, out_id, rec);
  }
  // A look-up by key leaves the walk as it is; another walk replaces it.
  if (op != kEq && ts.live != nullptr) {
    sqlite3_reset(ts.live);
    ts.live = nullptr;
  }
  sqlite3_stmt* s = KeyStatement(t, k, op);
  if (s == nullptr) return SqliteFail(db_, sqlite3_errcode(db_), "read");
  if (op != kLast) BindKey(s, 1, k, keyval);
  if ((op == kNext || op == kPrev) && !k.unique) sqlite3_bind_int64(s, 2, id);
  // A seek after a key walks on as next, a seek of the last as prev.
  Op walk = op == kGt ? kNext : op == kLast ? kPrev : op;
  return TakeRow(s, t, k, op != kEq, walk, out_id, rec);
}

void SqliteBackend::EndWalks(bool) {
  for (TableStatements& ts : tables_) {
    if (ts.live != nullptr) {
      sqlite3_reset(ts.live);
      ts.live = nullptr;
    }
  }
}

int SqliteBackend::InsertRecord(const TableDef& t, const void* rec, int64_t* id) {
  TableStatements& ts = tables_[t.number];
  sqlite3_stmt* s = Prepare(&ts.insert, ts.insert ? std::string() : InsertSql(t));
  if (s == nullptr) return SqliteFail(db_, sqlite3_errcode(db_), "insert");
  BindRecord(s, t, rec);
  int rc = sqlite3_step(s);
  sqlite3_reset(s);
  if (rc != SQLITE_DONE) return SqliteFail(db_, rc, "insert");
  *id = sqlite3_last_insert_rowid(db_);
  return 0;
}

// Activity records go in 50 to a statement (a group of a thousand changes
// holds a thousand): one VALUES row each, in the order given, so that their
// row ids keep the order in which they were written.
int SqliteBackend::InsertActivity(const unsigned char* recs, size_t count) {
  namespace a = layout::activity;
  constexpr size_t kRows = 50;
  const TableDef& t = *FindTable(kTabActivity);
  const KeyDef& k = t.keys[0];
  static const std::string sql = [&t, &k] {
    std::string q = std::string("INSERT INTO ") + t.name + "(rec, " + k.column + ") VALUES (?, ?)";
    for (size_t i = 1; i < kRows; ++i) q += ", (?, ?)";
    return q;
  }();
  size_t done = 0;
  for (; !k.integer && done + kRows <= count; done += kRows) {
    StoreStatement* st = Statement(sql);
    if (st == nullptr) return -1;
    for (size_t i = 0; i < kRows; ++i) {
      const unsigned char* rec = recs + (done + i) * a::kSize;
      st->BindBlob(static_cast<int>(2 * i + 1), rec, a::kSize);
      std::string key = EncodeKey(k, rec);
      st->BindBlob(static_cast<int>(2 * i + 2), key.data(), key.size());
    }
    int r = st->Step("insert");
    st->Reset();
    if (r < 0) return -1;
  }
  int64_t id;
  for (; done < count; ++done)
    if (InsertRecord(t, recs + done * a::kSize, &id) != 0) return -1;
  return 0;
}

int SqliteBackend::RewriteRecord(const TableDef& t, const void* asRead, const void* changed,
                                 unsigned changing, int64_t* id) {
  TableStatements& ts = tables_[t.number];
  sqlite3_stmt* s =
      Prepare(&ts.rewrite[changing], ts.rewrite[changing] ? std::string() : RewriteSql(t, changing));
  if (s == nullptr) return SqliteFail(db_, sqlite3_errcode(db_), "update");
  sqlite3_bind_blob(s, 1, changed, t.size, SQLITE_STATIC);
  int n = 2;
  std::string new_pk;
  for (int i = 0; i < t.key_count; ++i) {
    if (!(changing & (1u << i))) continue;
    std::string key = EncodeKey(t.keys[i], changed);
    if (i == 0) new_pk = key;
    BindKey(s, n++, t.keys[i], key);
  }
  BindKey(s, n, t.keys[0], EncodeKey(t.keys[0], asRead));
  sqlite3_bind_blob(s, n + 1, asRead, t.size, SQLITE_STATIC);
  int r = sqlite3_step(s);
  bool rewritten;
  if (t.keys[0].rowid) {
    rewritten = r == SQLITE_DONE && sqlite3_changes64(db_) > 0;
    if (rewritten)
      *id = KeyInteger(new_pk.empty() ? EncodeKey(t.keys[0], asRead) : new_pk);
  } else {
    rewritten = r == SQLITE_ROW;
    if (rewritten) {
      *id = sqlite3_column_int64(s, 0);
      r = sqlite3_step(s);
    }
  }
  sqlite3_reset(s);
  if (r != SQLITE_DONE) return SqliteFail(db_, r, "update");
  return rewritten ? 1 : 0;
}

int SqliteBackend::ReplaceRecord(const TableDef& t, int64_t id, const void* rec) {
  TableStatements& ts = tables_[t.number];
  sqlite3_stmt* s = Prepare(&ts.replace, ts.replace ? std::string() : ReplaceSql(t));
  if (s == nullptr) return SqliteFail(db_, sqlite3_errcode(db_), "update");
  int n = BindRecord(s, t, rec);
  if (!t.keys[0].rowid) sqlite3_bind_int64(s, 1, id);
  sqlite3_bind_int64(s, n, id);
  int r = sqlite3_step(s);
  sqlite3_reset(s);
  return r == SQLITE_DONE ? 0 : SqliteFail(db_, r, "update");
}

int SqliteBackend::DeleteRecord(const TableDef& t, int64_t id, std::string_view rec) {
  TableStatements& ts = tables_[t.number];
  sqlite3_stmt* s = Prepare(&ts.del, ts.del ? std::string()
                                            : std::string("DELETE FROM ") + t.name +
                                                  " WHERE id = ?1 AND rec = ?2");
  if (s == nullptr) return SqliteFail(db_, sqlite3_errcode(db_), "delete");
  sqlite3_bind_int64(s, 1, id);
  sqlite3_bind_blob(s, 2, rec.data(), static_cast<int>(rec.size()), SQLITE_STATIC);
  int r = sqlite3_step(s);
  sqlite3_reset(s);
  if (r != SQLITE_DONE) return SqliteFail(db_, r, "delete");
  return sqlite3_changes(db_) > 0 ? 1 : 0;
}

int SqliteBackend::RecordExists(const TableDef& t, int64_t id) {
  TableStatements& ts = tables_[t.number];
  sqlite3_stmt* s = Prepare(&ts.exists, ts.exists ? std::string()
                                                  : std::string("SELECT 1 FROM ") + t.name +
                                                        " WHERE id = ?1");
  if (s == nullptr) return SqliteFail(db_, sqlite3_errcode(db_), "read");
  sqlite3_bind_int64(s, 1, id);
  int r = sqlite3_step(s);
  sqlite3_reset(s);
  if (r == SQLITE_ROW) return 1;
  return r == SQLITE_DONE ? 0 : SqliteFail(db_, r, "read");
}

// The counter lives in the counters table and is drawn inside the write
// group, so the write lock serialises the processes that draw.
int SqliteBackend::DrawDocNumber(int64_t* number) {
  StoreStatement* s = Statement("UPDATE counters SET value = max(value, "
                                "(SELECT coalesce(max(id), 0) FROM profiles)) + 1 "
                                "WHERE name = 'docnumber' RETURNING value");
  if (s == nullptr) return -1;
  int r = s->Step("counter");
  *number = r == kStoreRow ? s->Int(0) : 0;
  if (r == kStoreRow) r = s->Step("counter");
  s->Reset();
  return r < 0 ? -1 : 0;
}

int SqliteBackend::PeekDocNumber(int64_t* number) {
  StoreStatement* s = Statement("SELECT max(value, (SELECT coalesce(max(id), 0) FROM profiles)) + 1 "
                                "FROM counters WHERE name = 'docnumber'");
  if (s == nullptr) return -1;
  int r = s->Step("counter");
  *number = r == kStoreRow ? s->Int(0) : 0;
  s->Reset();
  return r < 0 ? -1 : 0;
}

int SqliteBackend::RaiseDocCounter(uint32_t doc, int64_t* reached) {
  StoreStatement* s = Statement("UPDATE counters SET value = max(value, ?1) "
                                "WHERE name = 'docnumber' RETURNING value");
  if (s == nullptr) return -1;
  s->BindInt(1, doc);
  int r = s->Step("counter");
  if (r == kStoreRow) *reached = s->Int(0);
  s->Reset();
  return r < 0 ? -1 : 0;
}
