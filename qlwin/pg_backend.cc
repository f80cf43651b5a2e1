// The PostgreSQL back end: opening, statements, transactions, settings,
// notifications and the check (qlwin/pg_backend.h).
#include "qlwin/pg_backend.h"

#include <time.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qlwin/pg_dataset_file.h"
#include "qlwin/qlwin.h"
#include "qlwin/read_ahead.h"
#include "qlwin/store.h"

namespace {

// Portable DDL in the server's types: INTEGER is a 64-bit integer as in
// SQLite, BLOB and TEXT are byte strings (compared bytewise, as SQLite does).
std::string ServerDdl(std::string_view sql) {
  std::string out;
  size_t i = 0;
  auto word_at = [&](const char* w) {
    size_t n = std::strlen(w);
    if (sql.compare(i, n, w) != 0) return false;
    bool before = i == 0 || !(std::isalnum(static_cast<unsigned char>(sql[i - 1])) || sql[i - 1] == '_');
    bool after = i + n >= sql.size() ||
                 !(std::isalnum(static_cast<unsigned char>(sql[i + n])) || sql[i + n] == '_');
    return before && after;
  };
  while (i < sql.size()) {
    if (word_at("INTEGER")) {
      out += "bigint";
      i += 7;
    } else if (word_at("BLOB")) {
      out += "bytea";
      i += 4;
    } else if (word_at("TEXT")) {
      out += "bytea";
      i += 4;
    } else {
      out.push_back(sql[i++]);
    }
  }
  return out;
}

}  // namespace

int OpenPgBackend(const std::string& dir, std::unique_ptr<StoreBackend>* out) {
  PgDatasetFile file;
  if (ReadPgDatasetFile(dir, &file) != 0) return -1;
  std::unique_ptr<PgConn> conn;
  if (PgConn::Open(file.server, file.schema, true, &conn) != 0) return -1;
  const char* params[] = {file.schema.c_str()};
  PGresult* r = PQexecParams(conn->raw(), "SELECT 1 FROM pg_namespace WHERE nspname = $1", 1,
                             nullptr, params, nullptr, nullptr, 0);
  bool found = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1;
  int rc = PQresultStatus(r) == PGRES_TUPLES_OK ? 0 : conn->Fail(r, "open");
  PQclear(r);
  if (rc != 0) return -1;
  if (!found)
    return StoreFail(kEngOwnText, "The server has no schema " + file.schema + " (named in " + dir +
                                      "dataset.pg).");
  r = PQexec(conn->raw(), "SELECT value FROM meta WHERE name = 'lock_space'");
  int space = 0;
  if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1) {
    // A bytea in the text form of its escape format: the digits as they are.
    std::string v = PQgetvalue(r, 0, 0);
    if (v.compare(0, 2, "\\x") == 0) {
      std::string digits;
      for (size_t i = 2; i + 1 < v.size(); i += 2)
        digits.push_back(static_cast<char>(std::strtol(v.substr(i, 2).c_str(), nullptr, 16)));
      v = digits;
    }
    space = std::atoi(v.c_str());
  }
  rc = PQresultStatus(r) == PGRES_TUPLES_OK ? 0 : conn->Fail(r, "open");
  PQclear(r);
  if (rc != 0) return -1;
  if (space <= 0) return StoreFail(kEngOwnText, "The dataset's tables on the server lack their lock space.");
  *out = std::make_unique<PgBackend>(std::move(conn), file.server, space);
  return 0;
}

PgBackend::PgBackend(std::unique_ptr<PgConn> conn, std::string conninfo, int lock_space)
    : conn_(std::move(conn)), conninfo_(std::move(conninfo)), lock_space_(lock_space) {}

PgBackend::~PgBackend() {
  cache_.clear();  // statements before their connection
}

int PgBackend::Ready() {
  if (!conn_->Broken()) return 0;
  if (in_txn_) {
    // The group is gone with the connection; the engine hears it from
    // InTransaction. A new connection waits for the next group.
    return StoreFail(kEngOwnText, "The connection to the dataset's server is lost; the writes "
                                  "since the last commit are lost.");
  }
  if (conn_->Reconnect() != 0) return -1;
  ConnectionRenewed();
  return 0;
}

// What the lost session held is gone: its comment locks, and with them
// the view; the session's settings are made again.
void PgBackend::ConnectionRenewed() {
  held_.clear();
  release_at_commit_.clear();
  ++epoch_;
  DropWalks();
  hint_doc_ = -1;
  conn_->Exec(std::string("SET synchronous_commit = ") + (full_ || durable_next_ ? "on" : "off"),
              "connect");
  if (read_only_) conn_->Exec("SET default_transaction_read_only = on", "connect");
}

StoreStatement* PgBackend::Statement(std::string_view sql) {
  auto it = cache_.find(sql);
  if (it != cache_.end()) {
    it->second->Reset();
    return it->second.get();
  }
  auto st = std::make_unique<PgStatement>(this, conn_.get(), sql);
  PgStatement* p = st.get();
  cache_.emplace(std::string(sql), std::move(st));
  return p;
}

int PgBackend::ExecDdl(std::string_view sql) {
  if (Ready() != 0) return -1;
  // A table the dataset has is left alone (the statement would need the
  // right to create tables, which a user of the dataset may lack).
  constexpr std::string_view kCreate = "CREATE TABLE IF NOT EXISTS ";
  if (sql.compare(0, kCreate.size(), kCreate) == 0) {
    std::string_view rest = sql.substr(kCreate.size());
    size_t end = rest.find_first_of(" (");
    if (HasTable(rest.substr(0, end))) return 0;
  }
  return conn_->Exec(ServerDdl(sql), "schema");
}

bool PgBackend::HasTable(std::string_view name) {
  StoreStatement* s =
      Statement("SELECT 1 FROM pg_tables WHERE schemaname = current_schema() AND tablename = ?1");
  s->BindText(1, name);
  bool has = s->Step("schema") == kStoreRow;
  s->Reset();
  return has;
}

int PgBackend::BeginWrite() {
  if (Ready() != 0) return -1;
  // A connection lost since the last call is found here, before anything
  // is written: the group starts on a new one.
  if (conn_->Exec("BEGIN", "begin") != 0 && (!conn_->Broken() || Ready() != 0 ||
                                             conn_->Exec("BEGIN", "begin") != 0))
    return -1;
  in_txn_ = true;
  conn_->ClearSpoiled();
  activity_locked_ = false;
  group_max_doc_ = 0;
  group_tables_ = 0;
  group_low_doc_ = 0;
  group_high_doc_ = -1;
  return 0;
}

// The group's notification goes with its commit: the processes that listen
// drop what they read ahead.
int PgBackend::Commit() {
  if (Ready() != 0) return -1;
  if (PQtransactionStatus(conn_->raw()) != PQTRANS_INTRANS)
    return StoreFail(kEngOwnText, "The server undid the open write group after an error; its "
                                  "writes since the last commit are lost.");
  std::string payload = GroupPayload();
  std::string notify =
      "NOTIFY " + conn_->quoted_channel() + (payload.empty() ? "" : ", '" + payload + "'");
  int rc = 0;
  if (conn_->HasPreparedPending()) {
    // The writes still held (the activity records with their lock, the
    // import marks), the notification and the commit in one round trip:
    // the activity lock is held for the server's work alone, never for a
    // round trip to this process.
    conn_->Defer(notify);
    conn_->Defer("COMMIT");
    if (conn_->FlushWrites("commit") != 0) return -1;
    if (PQtransactionStatus(conn_->raw()) != PQTRANS_IDLE)
      rc = StoreFail(kEngOwnText, "The server did not commit the write group; its writes are lost.");
  } else {
    std::string sql = conn_->TakeDeferred() + notify + "; COMMIT";
    PGresult* r = PQexec(conn_->raw(), sql.c_str());
    if (PQresultStatus(r) != PGRES_COMMAND_OK)
      rc = conn_->Fail(r, "commit");
    else if (std::strcmp(PQcmdStatus(r), "COMMIT") != 0)
      rc = StoreFail(kEngOwnText, "The server did not commit the write group; its writes are lost.");
    PQclear(r);
  }
  if (rc != 0) return -1;
  in_txn_ = false;
  activity_locked_ = false;
  hint_doc_ = -1;
  GiveBackNumbers();
  if (!release_at_commit_.empty()) {
    std::string docs = "{";
    for (uint32_t doc : release_at_commit_) {
      if (docs.size() > 1) docs += ",";
      docs += std::to_string(static_cast<int32_t>(doc));
    }
    docs += "}";
    release_at_commit_.clear();
    StoreStatement* u =
        Statement("SELECT pg_advisory_unlock(?1, d) FROM unnest(?2::int4[]) AS d");
    u->BindInt(1, lock_space_);
    u->BindText(2, docs);
    int ur = u->Step("comment locks");
    u->Reset();
    if (ur < 0) return -1;
  }
  return 0;
}

void PgBackend::Rollback() {
  GiveBackNumbers();
  conn_->DropDeferred();
  in_txn_ = false;
  activity_locked_ = false;
  hint_doc_ = -1;
  DropWalks();  // what was read in the group may be undone writes
  if (conn_->Broken()) return;
  if (PQtransactionStatus(conn_->raw()) != PQTRANS_IDLE) conn_->Exec("ROLLBACK", "rollback");
}

// Savepoints go to the server with the next statement (PgConn::Defer): an
// operation or unit costs no round trip of its own, and one in which no
// statement ran costs nothing at all.
int PgBackend::Savepoint(StoreSavepoint which) {
  conn_->Defer(which == StoreSavepoint::kUnit ? "SAVEPOINT unit" : "SAVEPOINT op");
  return 0;
}

int PgBackend::ReleaseSavepoint(StoreSavepoint which) {
  bool unit = which == StoreSavepoint::kUnit;
  if (!conn_->Undefer(unit ? "SAVEPOINT unit" : "SAVEPOINT op"))
    conn_->Defer(unit ? "RELEASE SAVEPOINT unit" : "RELEASE SAVEPOINT op");
  return 0;
}

void PgBackend::RollbackToSavepoint(StoreSavepoint which) {
  DropWalks();
  hint_doc_ = -1;
  // A lock taken after the savepoint goes with it: taken again when needed
  // (taking one already held costs nothing).
  activity_locked_ = false;
  bool unit = which == StoreSavepoint::kUnit;
  // A transaction spoiled by a deferred write stays refused until it is
  // undone whole: going back to a savepoint could keep half of it.
  if (conn_->spoiled()) return;
  if (conn_->Undefer(unit ? "SAVEPOINT unit" : "SAVEPOINT op")) return;  // nothing ran since
  conn_->Exec(unit ? "ROLLBACK TO SAVEPOINT unit; RELEASE SAVEPOINT unit"
                   : "ROLLBACK TO SAVEPOINT op; RELEASE SAVEPOINT op",
              "rollback");
}

bool PgBackend::InTransaction() {
  if (!in_txn_) return false;
  PGTransactionStatusType st = conn_->Broken() ? PQTRANS_UNKNOWN : PQtransactionStatus(conn_->raw());
  if (st == PQTRANS_INTRANS && !conn_->spoiled()) return true;
  // A failed statement spoiled the transaction: it is undone, as the server
  // would at its end.
  Rollback();
  return false;
}

int PgBackend::Apply(const StoreSettings& settings) {
  full_ = settings.synchronous_full;
  group_ms_ = settings.group_ms;
  if (Ready() != 0) return -1;
  return conn_->Exec(std::string("SET synchronous_commit = ") + (full_ || durable_next_ ? "on" : "off"),
                     "settings");
}

int PgBackend::SetNextCommitDurable(bool on) {
  durable_next_ = on;
  if (Ready() != 0) return -1;
  return conn_->Exec(std::string("SET synchronous_commit = ") + (full_ || on ? "on" : "off"),
                     "settings");
}

// A commit with the server's log flushed flushes everything committed before.
int PgBackend::MakeCommittedDurable() {
  if (Ready() != 0) return -1;
  return conn_->Exec(
      "BEGIN; SET LOCAL synchronous_commit = on; "
      "UPDATE meta SET value = value WHERE name = 'format'; COMMIT",
      "sync");
}

int PgBackend::SetReadOnly(bool on) {
  if (Ready() != 0) return -1;
  int rc = conn_->Exec(on ? "SET default_transaction_read_only = on"
                          : "SET default_transaction_read_only = off",
                       "read-only");
  if (rc == 0) read_only_ = on;
  return rc;
}

// Another process's commit is heard from its notification. The ones that
// came in with a statement's results are in libpq's buffer already; the
// socket itself is read at most every kHearUs, so that a walk handing out
// rows read ahead costs no system call per row (a read that asks the
// server sees its latest commits anyway). A commit is then heard at most
// kHearUs after its notification came: far within group_ms, the longest
// that reads may go on seeing what was before another process's commit
// (on SQLite a read snapshot lasts that long).
void PgBackend::Notifications(bool read_socket) {
  constexpr int64_t kHearUs = 2000;
  PGconn* c = conn_->busy_raw();
  if (conn_->Broken()) return;
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  int64_t now = static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
  if (read_socket || now - heard_at_us_ >= std::min<int64_t>(kHearUs, int64_t{group_ms_} * 1000)) {
    PQconsumeInput(c);
    heard_at_us_ = now;
  }
  int me = PQbackendPID(c);
  while (PGnotify* n = PQnotifies(c)) {
    if (n->be_pid != me) Notified(n->extra);
    PQfreemem(n);
  }
}

// A notification's payload says what the commit wrote (GroupPayload):
// "w MASK LOW HIGH", the tables as bits of their numbers (hexadecimal) and
// the profile numbers written. Only what it makes stale goes: the walks and
// look-ups of those tables, a profile walk only when it holds rows in that
// range, and the view (qlwin_readahead.h) only when a watched profile is in
// it. Anything else (no payload, another form) drops everything.
void PgBackend::Notified(const char* payload) {
  unsigned long long mask = 0;
  long long low = 0, high = 0;
  int used = 0;
  if (payload == nullptr ||
      std::sscanf(payload, "w %llx %lld %lld%n", &mask, &low, &high, &used) != 3 ||
      payload[used] != '\0' || (mask >> 32) != 0) {
    ++epoch_;
    DropWalks();
    return;
  }
  int count;
  const TableDef* tables = AllTables(&count);
  for (int i = 0; i < count; ++i) {
    int t = tables[i].number;
    if (t < 0 || t >= kPgTables || !(mask & (1ull << t))) continue;
    lookups_[t].rows.clear();
    Walk& w = walks_[t];
    if (t != kTabProfile || !w.valid) {
      Forget(w);
      continue;
    }
    // The rows the walk holds, from its place to its last row (to the end
    // of the table when the server had no more).
    const KeyDef* k = FindKey(tables[i], w.key);
    if (k == nullptr || !k->rowid) {
      Forget(w);
      continue;
    }
    const int64_t held = w.rows.empty() ? w.last_id : w.rows.back().first;
    int64_t from = w.last_id, to = held;
    if (w.at_end) to = w.dir > 0 ? INT64_MAX : INT64_MIN;
    if (w.dir < 0) std::swap(from, to);
    if (low <= to && high >= from) {
      Forget(w);
      continue;
    }
    // Past the rows held: the batch read ahead, which the server may have
    // read before this commit.
    if (w.dir > 0 ? high > held : low < held) DropAhead(w);
  }
  if (mask & (1ull << kTabProfile)) {
    uint32_t watch_low, watch_high;
    ViewWatched(&watch_low, &watch_high);
    if (watch_low <= watch_high && low <= watch_high && high >= watch_low) ++epoch_;
  }
}

// Everything the group wrote goes by GroupWrote: a table by its number
// (a profile with its number, -1 for not known), kWroteOther for the rest.
void PgBackend::GroupWrote(int table, int64_t low_doc, int64_t high_doc) {
  if (table < 0 || table >= kPgTables) {
    group_tables_ |= kWroteOther;
    return;
  }
  group_tables_ |= 1u << table;
  if (table != kTabProfile) return;
  if (low_doc < 0) low_doc = 0, high_doc = INT64_MAX;
  if (group_low_doc_ > group_high_doc_) {
    group_low_doc_ = low_doc;
    group_high_doc_ = high_doc;
  } else {
    group_low_doc_ = std::min(group_low_doc_, low_doc);
    group_high_doc_ = std::max(group_high_doc_, high_doc);
  }
}

std::string PgBackend::GroupPayload() const {
  // A write not known table by table: the others drop everything.
  if (group_tables_ & kWroteOther) return std::string();
  char text[80];
  std::snprintf(text, sizeof text, "w %x %lld %lld", group_tables_,
                static_cast<long long>(group_low_doc_), static_cast<long long>(group_high_doc_));
  return text;
}

int64_t PgBackend::ViewVersion() {
  Notifications();
  return static_cast<int64_t>(epoch_);
}

void PgBackend::Closing() {
  GiveBackNumbers();
  DropWalks();
  hint_doc_ = -1;
  if ((!held_.empty() || !release_at_commit_.empty()) && !conn_->Broken())
    conn_->Exec("SELECT pg_advisory_unlock_all()", "comment locks");
  held_.clear();
  release_at_commit_.clear();
}

int PgBackend::CheckDatabase(const std::function<void(const std::string&)>& say) {
  if (Ready() != 0) return -1;
  const char* encoding = PQparameterStatus(conn_->raw(), "server_encoding");
  if (encoding == nullptr || std::strcmp(encoding, "UTF8") != 0)
    say(std::string("database: the server's encoding is ") + (encoding ? encoding : "unknown") +
        ", not UTF8");
  int count;
  const TableDef* tables = AllTables(&count);
  for (int i = 0; i < count; ++i)
    if (!HasTable(tables[i].name)) say(std::string("database: table ") + tables[i].name + " is missing");
  for (const char* name : {"meta", "settings", "control", "counters", "comments", "doc_text"})
    if (!HasTable(name)) say(std::string("database: table ") + name + " is missing");
  StoreStatement* s = Statement(
      "SELECT c.relname FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid "
      "JOIN pg_namespace n ON n.oid = c.relnamespace "
      "WHERE n.nspname = current_schema() AND NOT i.indisvalid ORDER BY 1");
  int r;
  while ((r = s->Step("check")) == kStoreRow)
    say("database: index " + std::string(s->Bytes(0)) + " is not valid");
  s->Reset();
  return r < 0 ? -1 : 0;
}
