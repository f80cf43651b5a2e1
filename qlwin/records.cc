// Record operations: cursor reads, insert, delete, optimistic update.
//
// A cursor is (key, key bytes, row id). EngGetNext/EngGetPrev are one
// indexed seek from the cursor ("the first row after (key bytes, row id) in
// key order"); the statement is then left stepping, so that a walk costs one
// step per record until something else happens on the connection (a write or
// a commit resets it and the next call seeks again).
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "qlwin/layout/activity.h"
#include "qlwin/layout/profile.h"
#include "qlwin/layout/version.h"
#include "qlwin/qlwin.h"
#include "qlwin/qlwin_admin.h"
#include "qlwin/engine.h"
#include "qlwin/fault.h"
#include "qlwin/read_ahead.h"
#include "qlwin/store.h"
#include "qlwin/storage_hooks.h"

namespace {

enum class Op { kEq, kGt, kNext, kPrev, kLast };

std::string ByKeySql(const TableDef& t, const KeyDef& k, Op op) {
  std::string c = k.column;
  std::string base = std::string("SELECT id, rec FROM ") + t.name;
  bool dup = !k.unique;
  std::string asc = dup ? " ORDER BY " + c + ", id" : " ORDER BY " + c;
  std::string desc = dup ? " ORDER BY " + c + " DESC, id DESC" : " ORDER BY " + c + " DESC";
  switch (op) {
    case Op::kEq: return base + " WHERE " + c + " = ?1" + asc;
    case Op::kGt: return base + " WHERE " + c + " > ?1" + asc;
    case Op::kNext:
      return dup ? base + " WHERE (" + c + ", id) > (?1, ?2)" + asc
                 : base + " WHERE " + c + " > ?1" + asc;
    case Op::kPrev:
      return dup ? base + " WHERE (" + c + ", id) < (?1, ?2)" + desc
                 : base + " WHERE " + c + " < ?1" + desc;
    case Op::kLast: return base + desc;
  }
  return base;
}

sqlite3_stmt* KeyStmt(const TableDef& t, const KeyDef& k, Op op) {
  Engine* e = TheEngine();
  int ki = (&k == &t.keys[0]) ? 0 : 1;
  KeyStatements& ks = e->tables[t.number].keys[ki];
  sqlite3_stmt** slot = nullptr;
  switch (op) {
    case Op::kEq: slot = &ks.eq; break;
    case Op::kGt: slot = &ks.gt; break;
    case Op::kNext: slot = &ks.next; break;
    case Op::kPrev: slot = &ks.prev; break;
    case Op::kLast: slot = &ks.last; break;
  }
  if (*slot == nullptr) {
    if (sqlite3_prepare_v3(e->db, ByKeySql(t, k, op).c_str(), -1, SQLITE_PREPARE_PERSISTENT, slot,
                           nullptr) != SQLITE_OK)
      *slot = nullptr;
  }
  return *slot;
}

// Looks up the table and key of a call. 0, or -1/-3 (-112 without a dataset).
// A call on table 21 first stores the activity records the group holds, so
// that it sees them (and an insert comes after them).
int Resolve(int table, int key, const TableDef** t, const KeyDef** k) {
  if (RequireOpen() != 0) return -1;
  *t = FindTable(table);
  if (*t == nullptr) return StoreFail(kEngInvalidParam);
  if (table == kTabActivity && FlushActivity() != 0) return -1;
  if (k == nullptr) return 0;
  *k = key == 0 ? &(*t)->keys[0] : FindKey(**t, key);
  if (*k == nullptr) return StoreFail(kEngInvalidParam);
  return 0;
}

// Steps s once. A row: copies the record out, places the cursor on it and
// returns 0 (s stays stepping when live, else it is reset). No row: resets
// s, returns 1. An error: -1.
int TakeRow(sqlite3_stmt* s, const TableDef& t, const KeyDef& k, void* out, bool live, int dir) {
  if (s == nullptr) return StoreSqlFail(sqlite3_errcode(StoreDb()), "read");
  int rc = sqlite3_step(s);
  if (rc == SQLITE_DONE) {
    sqlite3_reset(s);
    return 1;
  }
  if (rc != SQLITE_ROW) {
    sqlite3_reset(s);
    return StoreSqlFail(rc, "read");
  }
  int64_t id = sqlite3_column_int64(s, 0);
  const void* blob = sqlite3_column_blob(s, 1);
  int size = sqlite3_column_bytes(s, 1);
  if (size != t.size) {
    sqlite3_reset(s);
    return StoreFail(kEngDataError);
  }
  std::memcpy(out, blob, t.size);
  Cursor& c = TheEngine()->tables[t.number].cursor;
  c.positioned = true;
  c.on_record = true;
  c.key = k.number;
  c.rec.assign(static_cast<const char*>(blob), t.size);
  c.keyval = EncodeKey(k, c.rec.data());
  c.rowid = id;
  if (live) {
    c.live = s;
    c.live_key = k.number;
    c.live_dir = dir;
  } else {
    sqlite3_reset(s);
  }
  return 0;
}

// Drops the table's stepping statement, if any.
void DropLive(Cursor& c) {
  if (c.live != nullptr) {
    sqlite3_reset(c.live);
    c.live = nullptr;
  }
}

// Moves the cursor one record in direction dir (+1 next, -1 prev).
int Step(int table, int key, void* record, int dir, const char* name) {
  ApiCall call;
  int frc;
  if (FaultCheck(name, &frc)) return frc;
  const TableDef* t;
  const KeyDef* k;
  if (Resolve(table, key, &t, &k) != 0) return -1;
  if (record == nullptr) return StoreFail(kEngInvalidParam);
  int end = dir > 0 ? kEngNoNext : kEngBeginningOfFile;
  Cursor& c = TheEngine()->tables[table].cursor;
  if (!c.positioned) return StoreFail(dir > 0 ? kEngNoPrior : kEngBeginningOfFile);
  if (c.live != nullptr && c.live_key == k->number && c.live_dir == dir) {
    sqlite3_stmt* s = c.live;
    c.live = nullptr;
    int r = TakeRow(s, *t, *k, record, true, dir);
    if (r == 1) return StoreFail(end);
    return r;
  }
  DropLive(c);
  std::string kv = c.key == k->number ? c.keyval : EncodeKey(*k, c.rec.data());
  sqlite3_stmt* s = KeyStmt(*t, *k, dir > 0 ? Op::kNext : Op::kPrev);
  if (s != nullptr) {
    BindKey(s, 1, *k, kv);
    if (!k->unique) sqlite3_bind_int64(s, 2, c.rowid);
  }
  int r = TakeRow(s, *t, *k, record, true, dir);
  if (r == 1) {
    // At the end the cursor stays where it was, now under this key.
    c.key = k->number;
    c.keyval = kv;
    return StoreFail(end);
  }
  return r;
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

std::string UpdateSql(const TableDef& t) {
  std::string sets = "id = ?1, rec = ?2";
  int n = 3;
  for (int i = 0; i < t.key_count; ++i) {
    if (t.keys[i].rowid) continue;
    sets += std::string(", ") + t.keys[i].column + " = ?" + std::to_string(n++);
  }
  return std::string("UPDATE ") + t.name + " SET " + sets + " WHERE id = ?" + std::to_string(n);
}

// The statement in slot, prepared from sql() the first time (the text is
// built only then: these run for every record).
template <class SqlFn>
sqlite3_stmt* TableStmt(sqlite3_stmt** slot, SqlFn sql) {
  if (*slot == nullptr &&
      sqlite3_prepare_v3(StoreDb(), sql().c_str(), -1, SQLITE_PREPARE_PERSISTENT, slot, nullptr) !=
          SQLITE_OK)
    *slot = nullptr;
  return *slot;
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

// Inserts rec inside a write operation; *rowid receives its row id.
int InsertRow(const TableDef& t, const void* rec, int64_t* rowid) {
  TableState& ts = TheEngine()->tables[t.number];
  sqlite3_stmt* s = TableStmt(&ts.insert, [&] { return InsertSql(t); });
  if (s == nullptr) return StoreSqlFail(sqlite3_errcode(StoreDb()), "insert");
  BindRecord(s, t, rec);
  int rc = sqlite3_step(s);
  sqlite3_reset(s);
  if (rc != SQLITE_DONE) return StoreSqlFail(rc, "insert");
  *rowid = sqlite3_last_insert_rowid(StoreDb());
  return 0;
}

// Finds the stored row of rec's primary key: 0 with id and the stored
// record, 1 when there is none, -1 on error.
int FindByPrimary(const TableDef& t, const void* rec, int64_t* id, std::string* stored) {
  const KeyDef& pk = t.keys[0];
  sqlite3_stmt* s = KeyStmt(t, pk, Op::kEq);
  if (s == nullptr) return StoreSqlFail(sqlite3_errcode(StoreDb()), "read");
  BindKey(s, 1, pk, EncodeKey(pk, rec));
  int rc = sqlite3_step(s);
  if (rc == SQLITE_ROW) {
    *id = sqlite3_column_int64(s, 0);
    stored->assign(static_cast<const char*>(sqlite3_column_blob(s, 1)),
                   sqlite3_column_bytes(s, 1));
    sqlite3_reset(s);
    return 0;
  }
  sqlite3_reset(s);
  return rc == SQLITE_DONE ? 1 : StoreSqlFail(rc, "read");
}

// The engine's side effect of an insert: the activity record.
int AfterInsert(int table, const void* rec) {
  if (table == kTabProfile) {
    uint32_t doc = layout::GetU32(rec, layout::profile::kDocNumber);
    return WriteActivity(doc, "Profile added", layout::GetU16(rec, layout::profile::kVersionNumber));
  }
  if (table == kTabVersion) {
    uint16_t v = layout::GetU16(rec, layout::version::kVersion);
    char text[32];
    std::snprintf(text, sizeof text, "Version %u added", static_cast<unsigned>(v));
    return WriteActivity(layout::GetU32(rec, layout::version::kDocNumber), text, v);
  }
  return 0;
}

int DoInsert(int table, const void* record, bool side_effects) {
  const TableDef* t;
  if (Resolve(table, 0, &t, nullptr) != 0) return -1;
  if (record == nullptr) return StoreFail(kEngInvalidParam);
  // One INSERT (the activity record is held until the group commits).
  if (StoreWriteBeginSingle() != 0) return -1;
  int64_t rowid = 0;
  int rc = InsertRow(*t, record, &rowid);
  if (rc == 0 && table == kTabProfile)
    ViewProfileWritten(layout::GetU32(record, layout::profile::kDocNumber));
  if (rc == 0 && side_effects) rc = AfterInsert(table, record);
  rc = StoreWriteEnd(rc);
  if (rc != 0) return rc;
  if (side_effects) {
    Cursor& c = TheEngine()->tables[table].cursor;
    DropLive(c);
    c.positioned = true;
    c.on_record = true;
    c.key = t->keys[0].number;
    c.rec.assign(static_cast<const char*>(record), t->size);
    c.keyval = EncodeKey(t->keys[0], record);
    c.rowid = rowid;
  }
  return 0;
}

}  // namespace

// ---------------------------------------------------------------- helpers for the rest of the engine

int StoreGet(int table, int key, const void* keyrec, void* out) {
  const TableDef* t;
  const KeyDef* k;
  if (Resolve(table, key, &t, &k) != 0) return -1;
  sqlite3_stmt* s = KeyStmt(*t, *k, Op::kEq);
  if (s == nullptr) return StoreSqlFail(sqlite3_errcode(StoreDb()), "read");
  BindKey(s, 1, *k, EncodeKey(*k, keyrec));
  int rc = sqlite3_step(s);
  if (rc == SQLITE_ROW && sqlite3_column_bytes(s, 1) == t->size) {
    std::memcpy(out, sqlite3_column_blob(s, 1), t->size);
    sqlite3_reset(s);
    return 0;
  }
  sqlite3_reset(s);
  if (rc == SQLITE_ROW) return StoreFail(kEngDataError);
  return rc == SQLITE_DONE ? StoreFail(kEngNotFound) : StoreSqlFail(rc, "read");
}

void FinalizeTableStatements(Engine* e) {
  for (TableState& ts : e->tables) {
    for (KeyStatements& ks : ts.keys)
      for (sqlite3_stmt* s : {ks.eq, ks.gt, ks.next, ks.prev, ks.last}) sqlite3_finalize(s);
    for (sqlite3_stmt* s : {ts.insert, ts.update, ts.by_id, ts.del}) sqlite3_finalize(s);
    for (sqlite3_stmt* s : ts.rewrite) sqlite3_finalize(s);
    ts = TableState();
  }
}

int WriteActivity(uint32_t doc, const char* text, uint16_t version) {
  namespace a = layout::activity;
  unsigned char rec[a::kSize] = {};
  layout::PutU32(rec, a::kDocNumber, doc);
  layout::PutU32(rec, a::kTime, static_cast<uint32_t>(std::time(nullptr)));
  layout::PutText(rec, a::kUser, StoreUser().c_str());
  layout::PutText(rec, a::kText, text);
  layout::PutU16(rec, a::kVersion, version);
  std::vector<unsigned char>& held = TheEngine()->pending_activity;
  held.insert(held.end(), rec, rec + a::kSize);
  return 0;
}

int InsertHeldActivity() {
  Engine* e = TheEngine();
  const TableDef& t = *FindTable(kTabActivity);
  std::vector<unsigned char> held;
  held.swap(e->pending_activity);
  e->activity_mark = 0;
  int64_t rowid;
  for (size_t at = 0; at < held.size(); at += t.size)
    if (InsertRow(t, held.data() + at, &rowid) != 0) return -1;
  return 0;
}

// ---------------------------------------------------------------- public

int EngGetEqual(int table, int key, void* record) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngGetEqual", &frc)) return frc;
  const TableDef* t;
  const KeyDef* k;
  if (Resolve(table, key, &t, &k) != 0) return -1;
  if (record == nullptr) return StoreFail(kEngInvalidParam);
  Cursor& c = TheEngine()->tables[table].cursor;
  DropLive(c);
  sqlite3_stmt* s = KeyStmt(*t, *k, Op::kEq);
  std::string kv = EncodeKey(*k, record);
  if (s != nullptr) BindKey(s, 1, *k, kv);
  int r = TakeRow(s, *t, *k, record, false, 0);
  c.sought_key = k->number;  // for EngGetGreater; a failed read leaves the place unchanged
  if (r == 1) return StoreFail(kEngNotFound);
  return r;
}

int EngGetGreater(int table, void* record) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngGetGreater", &frc)) return frc;
  const TableDef* t;
  if (Resolve(table, 0, &t, nullptr) != 0) return -1;
  if (record == nullptr) return StoreFail(kEngInvalidParam);
  Cursor& c = TheEngine()->tables[table].cursor;
  int kn = c.sought_key != 0 ? c.sought_key : c.key;
  const KeyDef* k = kn != 0 ? FindKey(*t, kn) : &t->keys[0];
  DropLive(c);
  sqlite3_stmt* s = KeyStmt(*t, *k, Op::kGt);
  if (s != nullptr) BindKey(s, 1, *k, EncodeKey(*k, record));
  int r = TakeRow(s, *t, *k, record, true, +1);
  if (r == 1) return StoreFail(kEngNoNext);
  return r;
}

int EngGetNext(int table, int key, void* record) { return Step(table, key, record, +1, "EngGetNext"); }

int EngGetPrev(int table, int key, void* record) { return Step(table, key, record, -1, "EngGetPrev"); }

int EngGetLast(int table, int key, void* record) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngGetLast", &frc)) return frc;
  const TableDef* t;
  const KeyDef* k;
  if (Resolve(table, key, &t, &k) != 0) return -1;
  if (record == nullptr) return StoreFail(kEngInvalidParam);
  Cursor& c = TheEngine()->tables[table].cursor;
  DropLive(c);
  int r = TakeRow(KeyStmt(*t, *k, Op::kLast), *t, *k, record, true, -1);
  if (r == 1) return StoreFail(kEngBeginningOfFile);
  return r;
}

int EngInsert(int table, const void* record) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngInsert", &frc)) return frc;
  return DoInsert(table, record, true);
}

int EngRawInsert(int table, const void* record) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngRawInsert", &frc)) return frc;
  return DoInsert(table, record, false);
}

int EngDelete(int table) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngDelete", &frc)) return frc;
  const TableDef* t;
  if (Resolve(table, 0, &t, nullptr) != 0) return -1;
  TableState& ts = TheEngine()->tables[table];
  Cursor& c = ts.cursor;
  if (!c.on_record) return StoreFail(kEngNoPrior);
  // A profile takes its comment and versions along; any other record is one DELETE.
  if ((table == kTabProfile ? StoreWriteBegin() : StoreWriteBeginSingle()) != 0) return -1;
  // Only the record as it was read: a record another process changed since
  // is not deleted blind.
  sqlite3_stmt* s = TableStmt(&ts.del, [&] {
    return std::string("DELETE FROM ") + t->name + " WHERE id = ?1 AND rec = ?2";
  });
  int rc = 0;
  if (s == nullptr) {
    rc = StoreSqlFail(sqlite3_errcode(StoreDb()), "delete");
  } else {
    sqlite3_bind_int64(s, 1, c.rowid);
    sqlite3_bind_blob(s, 2, c.rec.data(), static_cast<int>(c.rec.size()), SQLITE_TRANSIENT);
    int r = sqlite3_step(s);
    sqlite3_reset(s);
    if (r != SQLITE_DONE) {
      rc = StoreSqlFail(r, "delete");
    } else if (sqlite3_changes(StoreDb()) == 0) {
      sqlite3_stmt* q = TableStmt(&ts.by_id, [&] {
        return std::string("SELECT 1 FROM ") + t->name + " WHERE id = ?1";
      });
      sqlite3_bind_int64(q, 1, c.rowid);
      bool exists = sqlite3_step(q) == SQLITE_ROW;
      sqlite3_reset(q);
      rc = StoreFail(exists ? kEngChangedByOther : kEngNotFound);
    }
  }
  std::string kept;  // files that stay because another document names them
  if (rc == 0 && table == kTabProfile) {
    // The profile's comment and versions go with it; its activity stays.
    // The storage hook runs first: it still reads the version records to
    // find the files to remove.
    const void* rec = c.rec.data();
    uint32_t doc = layout::GetU32(rec, layout::profile::kDocNumber);
    ViewProfileWritten(doc);
    rc = StorageOnProfileDelete(doc, rec, &kept);
    if (rc == 0) {
      sqlite3_stmt* v = Stmt("DELETE FROM versions WHERE id BETWEEN ?1 AND ?2");
      sqlite3_bind_int64(v, 1, static_cast<int64_t>(doc) << 16);
      sqlite3_bind_int64(v, 2, (static_cast<int64_t>(doc) << 16) | 0xFFFF);
      int r = sqlite3_step(v);
      sqlite3_reset(v);
      sqlite3_stmt* m = Stmt("DELETE FROM comments WHERE doc = ?1");
      sqlite3_bind_int64(m, 1, doc);
      if (r == SQLITE_DONE) r = sqlite3_step(m);
      sqlite3_reset(m);
      if (r != SQLITE_DONE) rc = StoreSqlFail(r, "delete");
    }
    // The number is never drawn again for a new document (its activity stays).
    if (rc == 0) rc = RaiseCounter(doc);
    if (rc == 0)
      rc = WriteActivity(doc, "Profile deleted", layout::GetU16(rec, layout::profile::kVersionNumber));
    if (rc == 0) TheEngine()->my_locks.erase(doc);
  }
  rc = StoreWriteEnd(rc);
  if (rc == 0) c.on_record = false;  // the cursor stays in the gap
  if (rc == 0 && !kept.empty()) {
    StoreFail(kEngOwnText, kept);
    return kEngWarning;
  }
  return rc;
}

namespace {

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

// Why a rewrite of asRead found nothing to rewrite: -1/-101 when the record
// is gone, -1/-110 when it is there but differs from asRead.
int WhyNotRewritten(const TableDef& t, const void* asRead) {
  int64_t id = 0;
  std::string stored;
  int rc = FindByPrimary(t, asRead, &id, &stored);
  if (rc < 0) return rc;
  return StoreFail(rc == 1 ? kEngNotFound : kEngChangedByOther);
}

// The engine's side of a rewritten profile: the counter when its number
// changed, the activity record (not for raw rewrites), the storage hook.
int AfterRewrite(const void* asRead, const void* changed, bool raw) {
  namespace p = layout::profile;
  uint32_t doc = layout::GetU32(changed, p::kDocNumber);
  if (asRead != nullptr) {
    uint32_t old = layout::GetU32(asRead, p::kDocNumber);
    if (old != doc && RaiseCounter(old) != 0) return -1;
  }
  if (!raw && WriteActivity(doc, "Profile changed", layout::GetU16(changed, p::kVersionNumber)) != 0)
    return -1;
  StorageOnProfileChanged(doc);
  return 0;
}

// QL_update: compare-and-write of asRead -> changed. *id receives the row id.
int Rewrite(const TableDef& t, const void* asRead, const void* changed, int64_t* id) {
  unsigned changing = 0;
  std::string keys[3], old_pk = EncodeKey(t.keys[0], asRead);
  for (int i = 0; i < t.key_count; ++i) {
    keys[i] = EncodeKey(t.keys[i], changed);
    if (keys[i] != (i == 0 ? old_pk : EncodeKey(t.keys[i], asRead))) changing |= 1u << i;
  }
  TableState& ts = TheEngine()->tables[t.number];
  sqlite3_stmt* s = TableStmt(&ts.rewrite[changing], [&] { return RewriteSql(t, changing); });
  if (s == nullptr) return StoreSqlFail(sqlite3_errcode(StoreDb()), "update");
  sqlite3_bind_blob(s, 1, changed, t.size, SQLITE_STATIC);
  int n = 2;
  for (int i = 0; i < t.key_count; ++i)
    if (changing & (1u << i)) BindKey(s, n++, t.keys[i], keys[i]);
  BindKey(s, n, t.keys[0], old_pk);
  sqlite3_bind_blob(s, n + 1, asRead, t.size, SQLITE_STATIC);
  int r = sqlite3_step(s);
  bool rewritten;
  if (t.keys[0].rowid) {
    rewritten = r == SQLITE_DONE && sqlite3_changes64(StoreDb()) > 0;
    if (rewritten) *id = KeyInteger(keys[0]);
  } else {
    rewritten = r == SQLITE_ROW;
    if (rewritten) {
      *id = sqlite3_column_int64(s, 0);
      r = sqlite3_step(s);
    }
  }
  sqlite3_reset(s);
  if (r != SQLITE_DONE) return StoreSqlFail(r, "update");
  return rewritten ? 0 : WhyNotRewritten(t, asRead);
}

// EngRawUpdate: replaces the record with changed's primary key, every key
// column written. *id receives the row id.
int RawRewrite(const TableDef& t, const void* changed, int64_t* id) {
  std::string stored;
  int rc = FindByPrimary(t, changed, id, &stored);
  if (rc != 0) return rc == 1 ? StoreFail(kEngNotFound) : rc;
  TableState& ts = TheEngine()->tables[t.number];
  sqlite3_stmt* s = TableStmt(&ts.update, [&] { return UpdateSql(t); });
  if (s == nullptr) return StoreSqlFail(sqlite3_errcode(StoreDb()), "update");
  int n = BindRecord(s, t, changed);
  if (!t.keys[0].rowid) sqlite3_bind_int64(s, 1, *id);
  sqlite3_bind_int64(s, n, *id);
  int r = sqlite3_step(s);
  sqlite3_reset(s);
  return r == SQLITE_DONE ? 0 : StoreSqlFail(r, "update");
}

// QL_update and EngRawUpdate: asRead null = replace without comparing and
// without an activity record.
int DoUpdate(int table, const void* asRead, const void* changed) {
  const TableDef* t;
  if (Resolve(table, 0, &t, nullptr) != 0) return -1;
  if (changed == nullptr) return StoreFail(kEngInvalidParam);
  bool raw = asRead == nullptr;
  // One UPDATE, unless a profile's number changes (the old number then
  // raises the counter as well).
  namespace p = layout::profile;
  bool single = table != kTabProfile || raw ||
                layout::GetU32(asRead, p::kDocNumber) == layout::GetU32(changed, p::kDocNumber);
  if ((single ? StoreWriteBeginSingle() : StoreWriteBegin()) != 0) return -1;
  int64_t id = 0;
  int rc = raw ? RawRewrite(*t, changed, &id) : Rewrite(*t, asRead, changed, &id);
  if (rc == 0 && table == kTabProfile) {
    ViewProfileWritten(layout::GetU32(changed, p::kDocNumber));
    if (!raw) ViewProfileWritten(layout::GetU32(asRead, p::kDocNumber));
    rc = AfterRewrite(asRead, changed, raw);
  }
  if (rc == 0) {
    // A later EngDelete of the record last read sees it as rewritten (its
    // row id follows a changed row-id key); the cursor's place stays.
    Cursor& c = TheEngine()->tables[table].cursor;
    int64_t old_id = t->keys[0].rowid ? KeyInteger(EncodeKey(t->keys[0], raw ? changed : asRead)) : id;
    if (c.on_record && c.rowid == old_id) {
      c.rec.assign(static_cast<const char*>(changed), t->size);
      c.rowid = id;
    }
  }
  return StoreWriteEnd(rc);
}

}  // namespace

int QL_update(int table, const void* asRead, const void* changed) {
  ApiCall call;
  int frc;
  if (FaultCheck("QL_update", &frc)) return frc;
  if (asRead == nullptr) return StoreFail(kEngInvalidParam);
  return DoUpdate(table, asRead, changed);
}

int EngRawUpdate(int table, const void* record) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngRawUpdate", &frc)) return frc;
  return DoUpdate(table, nullptr, record);
}
