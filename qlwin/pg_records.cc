// The PostgreSQL back end's records: reads by key with rows read ahead,
// inserts, the compare-and-write of QL_update, deletes, activity records and
// the document-number counter (qlwin/pg_backend.h).
//
// Read ahead: a walk (next or prev under one key) reads its rows in batches
// that grow (8, 32, ... 512) and hands them out one by one, so that a long
// walk costs a round trip to the server per batch rather than per record.
// What it holds is dropped when another process commits a write to its
// table (the commit's notification; a profile walk by document number only
// for a write in the range it holds), when this process writes a row in the
// range it holds, when a write of this process is undone, when the dataset
// is closed or its connection parked, and when it is group_ms old (a commit
// keeps it: its rows are what this process read or committed): so it never
// gives a row that a read now would give otherwise, except for what another
// process committed in the moment before its notification was heard. From
// a walk's third batch on, the query for the next batch goes out as soon as
// a batch arrives, and the server reads it while the caller goes through
// the rows held (SendWalkAhead); whatever drops the rows held drops that
// batch too.
#include <time.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "qlwin/layout/activity.h"
#include "qlwin/layout/profile.h"
#include "qlwin/pg_backend.h"
#include "qlwin/qlwin.h"
#include "qlwin/store.h"

namespace {

constexpr int kFirstBatch = 8;
constexpr int kLastBatch = 512;
// A walk that has asked for a batch this big is a long one: the batch after
// is sent for as soon as one arrives.
constexpr int kAheadFrom = 32;
constexpr size_t kAheadTake = 64;

int64_t CoarseMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void BindKey(StoreStatement* s, int index, const KeyDef& k, const std::string& bytes) {
  if (k.integer)
    s->BindInt(index, KeyInteger(bytes));
  else
    s->BindBlob(index, bytes.data(), bytes.size());
}

// Compares two places (key bytes, row id) in the order of key k.
int ComparePlace(const KeyDef& k, const std::string& a, int64_t a_id, const std::string& b,
                 int64_t b_id) {
  int c = a.compare(b);
  if (k.integer) {
    int64_t x = KeyInteger(a), y = KeyInteger(b);
    c = x < y ? -1 : x > y ? 1 : 0;
  }
  if (c != 0 || k.unique) return c < 0 ? -1 : c > 0 ? 1 : 0;
  return a_id < b_id ? -1 : a_id > b_id ? 1 : 0;
}

std::string KeyColumns(const TableDef& t) {
  std::string cols;
  for (int i = 0; i < t.key_count; ++i)
    if (!t.keys[i].rowid) cols += std::string(", ") + t.keys[i].column;
  return cols;
}

// The binary form of a one-dimensional bytea[] without nulls.
void PutInt32(std::string* out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out->push_back(static_cast<char>((v >> s) & 0xFF));
}
std::string ByteaArray(const unsigned char* items, size_t count, size_t item_size, size_t offset,
                       size_t width) {
  std::string out;
  PutInt32(&out, 1);   // dimensions
  PutInt32(&out, 0);   // no nulls
  PutInt32(&out, 17);  // bytea
  PutInt32(&out, static_cast<uint32_t>(count));
  PutInt32(&out, 1);   // lower bound
  for (size_t i = 0; i < count; ++i) {
    PutInt32(&out, static_cast<uint32_t>(width));
    out.append(reinterpret_cast<const char*>(items + i * item_size + offset), width);
  }
  return out;
}

}  // namespace

void PgBackend::Forget(Walk& w) {
  DropAhead(w);
  w = Walk();
}

void PgBackend::DropAhead(Walk& w) {
  if (w.ahead != 0) conn_->DropAhead(w.ahead);
  w.ahead = 0;
  w.ahead_statement = nullptr;
}

void PgBackend::DropWalks() {
  for (Walk& w : walks_) Forget(w);
  for (LookUps& l : lookups_) l.rows.clear();
}

bool PgBackend::LooksUp(const TableDef& t) {
  switch (t.number) {
    case kTabUser:
    case kTabApplication:
    case kTabDocType:
    case kTabCustomLookup:
    case kTabScreenAccess:
    case kTabSecurity:
    case kTabWorkstation:
    case kTabDataset:
    case kTabScreen: return true;
    default: return false;
  }
}

void PgBackend::EndWalks(bool forget) {
  if (forget) DropWalks();
}

void PgBackend::TableWritten(const std::string& name) {
  if (name == "doc_text") hint_doc_ = -1;
  int count;
  const TableDef* tables = AllTables(&count);
  for (int i = 0; i < count; ++i) {
    if (name != tables[i].name) continue;
    Forget(walks_[tables[i].number]);
    lookups_[tables[i].number].rows.clear();
    GroupWrote(tables[i].number, -1, -1);  // which rows: not known
  }
  // Other tables (the text index, comments, counters, settings) are never
  // kept here: another process needs to hear nothing of them.
}

StoreStatement* PgBackend::RecordStatement(std::string_view sql) {
  StoreStatement* s = Statement(sql);
  static_cast<PgStatement*>(s)->TellsWrites();
  return s;
}

void PgBackend::Written(const TableDef& t, int64_t id, const void* before, const void* after) {
  GroupWrote(t.number, id, id);
  lookups_[t.number].rows.clear();
  Walk& w = walks_[t.number];
  if (!w.valid) return;
  for (const auto& row : w.rows)
    if (row.first == id) return Forget(w);
  const KeyDef* k = FindKey(t, w.key);
  if (k == nullptr) return Forget(w);
  // The row at the walk's place moved in the walk's key: the walk goes on
  // from its new place.
  if (id == w.last_id && after != nullptr && EncodeKey(*k, after) != w.last_keyval) return Forget(w);
  std::string end_keyval = w.last_keyval;
  int64_t end_id = w.last_id;
  if (!w.rows.empty()) {
    end_keyval = EncodeKey(*k, w.rows.back().second.data());
    end_id = w.rows.back().first;
  }
  for (const void* rec : {before, after}) {
    if (rec == nullptr) continue;
    std::string kv = EncodeKey(*k, rec);
    bool past_place = ComparePlace(*k, kv, id, w.last_keyval, w.last_id) * w.dir > 0;
    bool within = w.at_end || ComparePlace(*k, kv, id, end_keyval, end_id) * w.dir <= 0;
    if (past_place && within) return Forget(w);
    // Past the rows held: in the batch read ahead, which the server read
    // before this write.
    if (past_place) DropAhead(w);
  }
}

// Reads up to limit rows after (keyval, id) in direction dir under key k
// into the table's walk (after_key_only: after keyval whatever the row id,
// as EngGetGreater asks; an empty keyval with dir -1: from the last row).
int PgBackend::FetchWalk(const TableDef& t, const KeyDef& k, int dir, const std::string& keyval,
                         int64_t id, bool after_key_only, int limit) {
  StoreStatement* s = WalkStatement(t, k, dir, keyval, id, after_key_only, limit);
  return TakeWalkRows(t, k, dir, s, limit, CoarseMs());
}

StoreStatement* PgBackend::WalkStatement(const TableDef& t, const KeyDef& k, int dir,
                                         const std::string& keyval, int64_t id,
                                         bool after_key_only, int limit) {
  const std::string c = k.column;
  const bool dup = !k.unique;
  const bool from_end = keyval.empty() && dir < 0 && !after_key_only && id == 0;
  std::string order = dir > 0 ? (dup ? c + ", id" : c) : (dup ? c + " DESC, id DESC" : c + " DESC");
  std::string where;
  int next = 1;
  if (!from_end) {
    const char* op = dir > 0 ? ">" : "<";
    if (dup && !after_key_only)
      where = " WHERE (" + c + ", id) " + op + " (?1, ?2)", next = 3;
    else
      where = " WHERE " + c + " " + op + " ?1", next = 2;
  }
  std::string sql = std::string("SELECT id, rec FROM ") + t.name + where + " ORDER BY " + order +
                    " LIMIT ?" + std::to_string(next);
  StoreStatement* s = Statement(sql);
  if (!from_end) {
    BindKey(s, 1, k, keyval);
    if (dup && !after_key_only) s->BindInt(2, id);
  }
  s->BindInt(next, limit);
  return s;
}

int PgBackend::TakeWalkRows(const TableDef& t, const KeyDef& k, int dir, StoreStatement* s,
                            int limit, int64_t read_at) {
  Walk& w = walks_[t.number];
  Forget(w);
  int r, n = 0;
  while ((r = s->Step("read")) == kStoreRow) {
    w.rows.emplace_back(s->Int(0), std::string(s->Bytes(1)));
    ++n;
  }
  s->Reset();
  if (r < 0) {
    Forget(w);
    return -1;
  }
  w.valid = true;
  w.key = k.number;
  w.dir = dir;
  w.at_end = n < limit;
  w.batch = limit;
  w.read_at = read_at;
  w.epoch = epoch_;
  return 0;
}

// The next batch is read by the server while this process hands out the
// rows it has: a long walk then waits for the server only when it runs
// through a batch faster than the server reads one. What may make the batch
// stale drops it (Written, Notified), as it does the rows held.
void PgBackend::SendWalkAhead(const TableDef& t, const KeyDef& k) {
  Walk& w = walks_[t.number];
  if (!w.valid || w.at_end || w.rows.empty() || w.batch < kAheadFrom) return;
  const auto& last = w.rows.back();
  if (last.second.size() != static_cast<size_t>(t.size)) return;
  StoreStatement* s = WalkStatement(t, k, w.dir, EncodeKey(k, last.second.data()), last.first,
                                    false, std::min(w.batch * 4, kLastBatch));
  auto* ps = static_cast<PgStatement*>(s);
  uint64_t tag = ps->SendAhead();
  s->Reset();
  if (tag == 0) return;
  w.ahead = tag;
  w.ahead_statement = ps;
  w.ahead_at = CoarseMs();
}

bool PgBackend::TakeWalkAhead(const TableDef& t, const KeyDef& k) {
  Walk& w = walks_[t.number];
  if (w.ahead == 0) return false;
  const uint64_t tag = w.ahead;
  PgStatement* s = w.ahead_statement;
  const int limit = std::min(w.batch * 4, kLastBatch), dir = w.dir;
  const int64_t at = w.ahead_at;
  w.ahead = 0;
  w.ahead_statement = nullptr;
  if (!s->TakeAhead(tag)) return false;
  // (The result is in hand: going through it cannot fail.)
  if (TakeWalkRows(t, k, dir, s, limit, at) != 0) return false;
  // The notifications that came while the read was on its way wait behind
  // its result: heard now, before any of its rows goes out, they drop the
  // batch if it holds what another process changed.
  Notifications(true);
  return walks_[t.number].valid;
}

int PgBackend::ReadRecord(const TableDef& t, const KeyDef& k, StoreSeek op,
                          const std::string& keyval, int64_t id, int64_t* out_id,
                          std::string* rec) {
  Notifications();
  if (op == StoreSeek::kEqual) {
    LookUps* l = LooksUp(t) ? &lookups_[t.number] : nullptr;
    if (l != nullptr) {
      int64_t now = CoarseMs();
      if (l->epoch != epoch_ || now - l->read_at >= group_ms_ || l->rows.size() >= 512) {
        l->rows.clear();
        l->epoch = epoch_;
        l->read_at = now;
      }
      auto it = l->rows.find({k.number, keyval});
      if (it != l->rows.end()) {
        if (!it->second.found) return 0;
        *out_id = it->second.id;
        *rec = it->second.rec;
        return 1;
      }
    }
    std::string sql = std::string("SELECT id, rec FROM ") + t.name + " WHERE " + k.column +
                      " = ?1 ORDER BY " + (k.unique ? std::string("id") : std::string(k.column) + ", id") +
                      " LIMIT 1";
    StoreStatement* s = Statement(sql);
    BindKey(s, 1, k, keyval);
    int r = s->Step("read");
    if (r == kStoreRow) {
      *out_id = s->Int(0);
      rec->assign(s->Bytes(1));
    }
    s->Reset();
    if (r >= 0 && l != nullptr && l->epoch == epoch_)
      l->rows[{k.number, keyval}] = Found{r == kStoreRow, r == kStoreRow ? *out_id : 0,
                                          r == kStoreRow ? *rec : std::string()};
    return r < 0 ? -1 : r == kStoreRow ? 1 : 0;
  }
  Walk& w = walks_[t.number];
  int dir = op == StoreSeek::kNext || op == StoreSeek::kGreater ? 1 : -1;
  bool goes_on = (op == StoreSeek::kNext || op == StoreSeek::kPrev) && w.valid &&
                 w.key == k.number && w.dir == dir && w.last_id == id && w.epoch == epoch_ &&
                 CoarseMs() - w.read_at < group_ms_;
  if (goes_on && w.rows.empty() && w.at_end) return 0;
  if (!goes_on || w.rows.empty()) {
    const int batch = goes_on ? std::min(w.batch * 4, kLastBatch) : kFirstBatch;
    if (!(goes_on && TakeWalkAhead(t, k))) {
      int r = op == StoreSeek::kLast
                  ? FetchWalk(t, k, -1, std::string(), 0, false, batch)
                  : FetchWalk(t, k, dir, keyval, id, op == StoreSeek::kGreater, batch);
      if (r != 0) return -1;
    }
    SendWalkAhead(t, k);
  }
  if (w.rows.empty()) {
    Forget(w);
    return 0;
  }
  *out_id = w.rows.front().first;
  rec->swap(w.rows.front().second);
  w.rows.pop_front();
  // What of the batch read ahead has come is taken from the socket now and
  // then, so that the server sends the rest at once instead of waiting for
  // room, and the batch is there (or nearly) when this one runs out.
  if (w.ahead != 0 && w.rows.size() % kAheadTake == 0) conn_->TakeIn();
  w.last_id = *out_id;
  w.last_keyval = rec->size() == static_cast<size_t>(t.size) ? EncodeKey(k, rec->data()) : std::string();
  if (w.last_keyval.empty()) Forget(w);  // a damaged record ends what was read ahead
  return 1;
}

// Taken with the statement that inserts the records, in the same round
// trip (PgConn::Defer): a lock that fails spoils the group, which is then
// undone whole.
int PgBackend::LockActivity() {
  if (activity_locked_) return 0;
  conn_->Defer("SELECT pg_advisory_xact_lock(" + std::to_string(lock_space_) + ", 0)");
  activity_locked_ = true;
  return 0;
}

int PgBackend::SavepointRun(const std::function<int()>& body, bool* clashed) {
  *clashed = false;
  if (!in_txn_) return body();
  conn_->Defer("SAVEPOINT qlkey");
  int r = body();
  if (r >= 0) {
    if (!conn_->Undefer("SAVEPOINT qlkey")) conn_->Defer("RELEASE SAVEPOINT qlkey");
    return r;
  }
  int saved = EngGetLastError();
  char text[200];
  EngGetErrorText(text, sizeof text);
  if (!conn_->Undefer("SAVEPOINT qlkey"))
    conn_->Exec("ROLLBACK TO SAVEPOINT qlkey; RELEASE SAVEPOINT qlkey", "rollback");
  *clashed = saved == kEngDuplicateKey;
  StoreFail(saved, saved == kEngOwnText ? std::string(text) : std::string());
  return -1;
}

int PgBackend::InsertRecord(const TableDef& t, const void* rec, int64_t* id) {
  if (t.number == kTabActivity && LockActivity() != 0) return -1;
  const KeyDef& pk = t.keys[0];
  std::string cols = std::string(pk.rowid ? "id, " : "") + "rec" + KeyColumns(t);
  std::string vals;
  int n = 0;
  auto add = [&] {
    vals += n == 0 ? "?" : ", ?";
    vals += std::to_string(++n);
  };
  if (pk.rowid) add();
  add();
  for (int i = 0; i < t.key_count; ++i)
    if (!t.keys[i].rowid) add();
  std::string sql = std::string("INSERT INTO ") + t.name + " (" + cols + ") VALUES (" + vals +
                    ") ON CONFLICT DO NOTHING RETURNING id";
  StoreStatement* s = RecordStatement(sql);
  int p = 1;
  if (pk.rowid) s->BindInt(p++, KeyInteger(EncodeKey(pk, rec)));
  s->BindBlob(p++, rec, static_cast<size_t>(t.size));
  for (int i = 0; i < t.key_count; ++i)
    if (!t.keys[i].rowid) BindKey(s, p++, t.keys[i], EncodeKey(t.keys[i], rec));
  int r = s->Step("insert");
  if (r == kStoreRow) *id = s->Int(0);
  s->Reset();
  if (r < 0) return -1;
  if (r != kStoreRow) return StoreFail(kEngDuplicateKey);
  if (t.number == kTabProfile) group_max_doc_ = std::max(group_max_doc_, *id);
  Written(t, *id, nullptr, rec);
  return 0;
}

// One statement for the group's records, in order: their row ids (drawn
// under the activity lock, which the group holds to its commit) grow in
// commit order.
int PgBackend::InsertActivity(const unsigned char* recs, size_t count) {
  if (count == 0) return 0;
  if (LockActivity() != 0) return -1;
  const TableDef& t = *FindTable(kTabActivity);
  // The key bytes of every record, in the same order.
  const size_t size = static_cast<size_t>(t.size);
  std::vector<unsigned char> keybuf;
  for (size_t i = 0; i < count; ++i) {
    std::string k = EncodeKey(t.keys[0], recs + i * size);
    keybuf.insert(keybuf.end(), k.begin(), k.end());
  }
  const size_t width = keybuf.size() / count;
  std::string rec_array = ByteaArray(recs, count, size, 0, size);
  std::string key_array = ByteaArray(keybuf.data(), count, width, 0, width);
  StoreStatement* s = RecordStatement(
      "INSERT INTO activity (rec, k1) SELECT r, k FROM "
      "unnest(?1::bytea[], ?2::bytea[]) WITH ORDINALITY AS u(r, k, n) ORDER BY n");
  s->BindBlob(1, rec_array.data(), rec_array.size());
  s->BindBlob(2, key_array.data(), key_array.size());
  // Sent with the next statement, or with the commit (the usual case, when
  // the group's records go in right before it): no round trip of its own.
  int r = s->Send("activity");
  s->Reset();
  Forget(walks_[kTabActivity]);
  lookups_[kTabActivity].rows.clear();
  GroupWrote(kTabActivity, 0, 0);
  return r < 0 ? -1 : 0;
}

int PgBackend::RewriteRecord(const TableDef& t, const void* asRead, const void* changed,
                             unsigned changing, int64_t* id) {
  const bool profile = t.number == kTabProfile;
  std::string sql = std::string("UPDATE ") + t.name + " SET rec = ?1";
  int n = 2;
  bool unique_changes = false;
  for (int i = 0; i < t.key_count; ++i) {
    if (!(changing & (1u << i))) continue;
    sql += std::string(", ") + t.keys[i].column + " = ?" + std::to_string(n++);
    if (t.keys[i].unique) unique_changes = true;
  }
  sql += std::string(" WHERE ") + t.keys[0].column + " = ?" + std::to_string(n) + " AND rec = ?" +
         std::to_string(n + 1) + " RETURNING id";
  // A profile's rewrite brings back whether it has a text-index entry,
  // which the storage code asks next (qlwin/storage_hooks.cc).
  if (profile) sql += ", EXISTS (SELECT 1 FROM doc_text WHERE doc = profiles.id)";
  int result = 0;
  bool indexed = false;
  auto run = [&]() {
    StoreStatement* s = RecordStatement(sql);
    s->BindBlob(1, changed, static_cast<size_t>(t.size));
    int p = 2;
    for (int i = 0; i < t.key_count; ++i)
      if (changing & (1u << i)) BindKey(s, p++, t.keys[i], EncodeKey(t.keys[i], changed));
    BindKey(s, p, t.keys[0], EncodeKey(t.keys[0], asRead));
    s->BindBlob(p + 1, asRead, static_cast<size_t>(t.size));
    int r = s->Step("update");
    if (r == kStoreRow) {
      *id = s->Int(0);
      if (profile) indexed = s->Int(1) != 0;
    }
    s->Reset();
    if (r < 0) return -1;
    result = r == kStoreRow ? 1 : 0;
    return 0;
  };
  bool clashed = false;
  int r = unique_changes ? SavepointRun(run, &clashed) : run();
  if (r < 0) return -1;
  if (result == 1) {
    Written(t, *id, asRead, changed);
    if (t.keys[0].rowid && (changing & 1u)) Written(t, KeyInteger(EncodeKey(t.keys[0], asRead)), asRead, nullptr);
    if (profile) {
      group_max_doc_ = std::max(group_max_doc_, *id);
      hint_doc_ = *id;
      hint_indexed_ = indexed;
    }
  }
  return result;
}

int PgBackend::ReplaceRecord(const TableDef& t, int64_t id, const void* rec) {
  std::string sql = std::string("UPDATE ") + t.name + " SET rec = ?1";
  int n = 2;
  bool unique = false;
  for (int i = 0; i < t.key_count; ++i) {
    if (t.keys[i].rowid) continue;
    sql += std::string(", ") + t.keys[i].column + " = ?" + std::to_string(n++);
    unique = unique || t.keys[i].unique;
  }
  sql += " WHERE id = ?" + std::to_string(n);
  auto run = [&]() {
    StoreStatement* s = RecordStatement(sql);
    s->BindBlob(1, rec, static_cast<size_t>(t.size));
    int p = 2;
    for (int i = 0; i < t.key_count; ++i)
      if (!t.keys[i].rowid) BindKey(s, p++, t.keys[i], EncodeKey(t.keys[i], rec));
    s->BindInt(p, id);
    int r = s->Step("update");
    int64_t changed = s->Changes();
    s->Reset();
    if (r < 0) return -1;
    // The row was read in this group, but nothing keeps another process
    // from deleting it before this write: a write of nothing is not done.
    return changed == 0 ? StoreFail(kEngNotFound) : 0;
  };
  bool clashed = false;
  int r = unique ? SavepointRun(run, &clashed) : run();
  Forget(walks_[t.number]);
  lookups_[t.number].rows.clear();
  GroupWrote(t.number, id, id);
  if (t.number == kTabProfile) hint_doc_ = -1;
  return r;
}

int PgBackend::DeleteRecord(const TableDef& t, int64_t id, std::string_view rec) {
  StoreStatement* s = RecordStatement(std::string("DELETE FROM ") + t.name + " WHERE id = ?1 AND rec = ?2");
  s->BindInt(1, id);
  s->BindBlob(2, rec.data(), rec.size());
  int r = s->Step("delete");
  int64_t changed = s->Changes();
  s->Reset();
  if (r < 0) return -1;
  if (changed > 0 && rec.size() == static_cast<size_t>(t.size)) {
    Written(t, id, rec.data(), nullptr);
  } else if (changed > 0) {
    Forget(walks_[t.number]);
    lookups_[t.number].rows.clear();
    GroupWrote(t.number, id, id);
  }
  if (changed > 0 && t.number == kTabProfile) hint_doc_ = -1;
  return changed > 0 ? 1 : 0;
}

int PgBackend::RecordExists(const TableDef& t, int64_t id) {
  StoreStatement* s = Statement(std::string("SELECT 1 FROM ") + t.name + " WHERE id = ?1");
  s->BindInt(1, id);
  int r = s->Step("read");
  s->Reset();
  return r < 0 ? -1 : r == kStoreRow ? 1 : 0;
}

// ---------------------------------------------------------------- counter

// Document numbers are drawn on a connection of their own, each draw
// committed at once: a process never waits for another's write group to
// draw, and two never draw the same number (the counter row is updated in
// turn). A number is past the counter, every committed profile and every
// profile this process's open group wrote.
int PgBackend::CounterReady() {
  if (counter_ != nullptr && !counter_->Broken()) return 0;
  if (counter_ != nullptr) return counter_->Reconnect();
  return PgConn::Open(conninfo_, conn_->schema(), false, &counter_);
}

namespace {

int CounterStatement(PgConn* c, const char* sql, int64_t arg, int64_t* value) {
  std::string a = std::to_string(arg);
  const char* params[] = {a.c_str()};
  PGresult* r = PQexecParams(c->raw(), sql, 1, nullptr, params, nullptr, nullptr, 0);
  int rc = 0;
  if (PQresultStatus(r) != PGRES_TUPLES_OK)
    rc = c->Fail(r, "counter");
  else
    *value = PQntuples(r) == 1 ? std::strtoll(PQgetvalue(r, 0, 0), nullptr, 10) : 0;
  PQclear(r);
  return rc;
}

}  // namespace

// Numbers are drawn in blocks within a write group: the group's first
// draw takes one number, each further draw from the server twice as many as
// the one before (up to kLastBlock), handed out here one by one in
// increasing order. Whatever is left of the block at the group's end goes
// back to the counter when nobody drew after it (GiveBackNumbers), so that
// a process alone leaves no gap.
int PgBackend::DrawDocNumber(int64_t* number) {
  constexpr int64_t kLastBlock = 512;
  if (block_next_ > 0 && block_next_ <= block_end_ && block_next_ > group_max_doc_) {
    *number = block_next_++;
    return 0;
  }
  if (CounterReady() != 0) return -1;
  // Prepared once (and again on a new connection, as every statement is).
  if (block_counter_ == nullptr)
    block_counter_ = std::make_unique<PgStatement>(
        nullptr, counter_.get(),
        "UPDATE counters SET value = GREATEST(value, (SELECT coalesce(max(id), 0) FROM profiles), "
        "?1) + ?2 WHERE name = 'docnumber' RETURNING value");
  const int64_t size = std::min(block_size_ > 0 ? block_size_ : 1, kLastBlock);
  StoreStatement* s = block_counter_.get();
  s->BindInt(1, group_max_doc_);
  s->BindInt(2, size);
  int r = s->Step("counter");
  int64_t end = r == kStoreRow ? s->Int(0) : 0;
  s->Reset();
  if (r < 0) return -1;
  if (r != kStoreRow) {
    *number = 0;  // no counter row
    return 0;
  }
  block_size_ = size * 2;
  block_end_ = end;
  block_next_ = end - size + 1;
  *number = block_next_++;
  return 0;
}

// The unused rest of the block goes back when the counter still ends at
// the block's end (nobody drew since): a compare and set. Otherwise it is
// left as a gap, never drawn again.
void PgBackend::GiveBackNumbers() {
  const int64_t next = block_next_, end = block_end_;
  block_next_ = block_end_ = 0;
  block_size_ = 0;
  if (next <= 0 || next > end || counter_ == nullptr || counter_->Broken()) return;
  // Not recorded when it fails (this runs in a rollback too, whose error
  // is the one to report): a number not given back is only a gap.
  const std::string a = std::to_string(next - 1), b = std::to_string(end);
  const char* params[] = {a.c_str(), b.c_str()};
  PQclear(PQexecParams(counter_->raw(),
                       "UPDATE counters SET value = $1::bigint WHERE name = 'docnumber' AND "
                       "value = $2::bigint",
                       2, nullptr, params, nullptr, nullptr, 0));
}

int PgBackend::RaiseDocCounter(uint32_t doc, int64_t* reached) {
  // A number that leaves the table is never handed out again, from the
  // block either.
  if (block_next_ > 0 && static_cast<int64_t>(doc) >= block_next_) block_next_ = doc + 1LL;
  if (CounterReady() != 0) return -1;
  return CounterStatement(counter_.get(),
                          "UPDATE counters SET value = GREATEST(value, $1::bigint) "
                          "WHERE name = 'docnumber' RETURNING value",
                          doc, reached);
}

int PgBackend::PeekDocNumber(int64_t* number) {
  if (block_next_ > 0 && block_next_ <= block_end_ && block_next_ > group_max_doc_) {
    *number = block_next_;
    return 0;
  }
  StoreStatement* s = Statement(
      "SELECT GREATEST(value, (SELECT coalesce(max(id), 0) FROM profiles)) + 1 "
      "FROM counters WHERE name = 'docnumber'");
  int r = s->Step("counter");
  *number = r == kStoreRow ? s->Int(0) : 0;
  s->Reset();
  return r < 0 ? -1 : 0;
}
