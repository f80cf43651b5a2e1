// The PostgreSQL back end's connection and statements (qlwin/pg_backend.h).
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qlwin/pg_backend.h"
#include "qlwin/qlwin.h"
#include "qlwin/store.h"

namespace {

// Type numbers of the server's built-in types that results and parameters use.
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26,
              kByteaArray = 1001;

// The message of a failure, its first line.
std::string Message(PGconn* c, const PGresult* res) {
  const char* m = res != nullptr ? PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  if (m == nullptr && res != nullptr) m = PQresultErrorMessage(res);
  if (m == nullptr || *m == '\0') m = PQerrorMessage(c);
  std::string s = m != nullptr ? m : "";
  size_t nl = s.find('\n');
  if (nl != std::string::npos) s.resize(nl);
  if (s.compare(0, 6, "ERROR:") == 0) s.erase(0, s.find_first_not_of(' ', 6));
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
  return s.empty() ? std::string("no answer") : s;
}

std::string Quoted(PGconn* c, const std::string& ident) {
  char* q = PQescapeIdentifier(c, ident.c_str(), ident.size());
  std::string s = q != nullptr ? q : "\"\"";
  PQfreemem(q);
  return s;
}

// Portable SQL for the server: ?N becomes $N (outside quoted text).
std::string ServerSql(std::string_view sql) {
  std::string out;
  out.reserve(sql.size() + 8);
  char quote = 0;
  for (size_t i = 0; i < sql.size(); ++i) {
    char c = sql[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '?' && i + 1 < sql.size() && sql[i + 1] >= '0' && sql[i + 1] <= '9') {
      c = '$';
    }
    out.push_back(c);
  }
  return out;
}

// The table an INSERT, UPDATE or DELETE writes, from its first words.
std::string WrittenTable(std::string_view sql) {
  auto word = [&](size_t* at) {
    while (*at < sql.size() && sql[*at] == ' ') ++*at;
    size_t start = *at;
    while (*at < sql.size() && sql[*at] != ' ' && sql[*at] != '(') ++*at;
    return std::string(sql.substr(start, *at - start));
  };
  size_t at = 0;
  std::string first = word(&at);
  if (first == "INSERT" || first == "DELETE") {
    word(&at);  // INTO, FROM
    return word(&at);
  }
  if (first == "UPDATE") return word(&at);
  return std::string();
}

int64_t BigEndian(const char* v, int len) {
  int64_t x = 0;
  for (int i = 0; i < len; ++i) x = (x << 8) | static_cast<unsigned char>(v[i]);
  if (len < 8 && len > 0 && (static_cast<unsigned char>(v[0]) & 0x80)) x -= int64_t{1} << (8 * len);
  return x;
}

std::atomic<uint64_t> g_statement_names{0};

}  // namespace

int PgFailure(PGconn* c, const PGresult* res, const char* where) {
  const char* state = res != nullptr ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
  std::string code = state != nullptr ? state : "";
  std::string msg = Message(c, res);
  bool lost = PQstatus(c) != CONNECTION_OK || code.compare(0, 2, "08") == 0 || code == "57P01" ||
              code == "57P02" || code == "57P03";
  if (lost)
    return StoreFail(kEngOwnText, "The connection to the dataset's server is lost (" + msg + ")");
  if (code == "23505") return StoreFail(kEngDuplicateKey);
  if (code == "40P01" || code == "40001" || code == "55P03") return StoreFail(kEngLockError);
  if (code.compare(0, 2, "53") == 0 || code.compare(0, 2, "58") == 0)
    return StoreFail(kEngOwnText, std::string("I/O error in ") + where + ": " + msg);
  if (code.compare(0, 2, "XX") == 0)
    return StoreFail(kEngOwnText, "The dataset's tables on the server are damaged (" + msg + ")");
  return StoreFail(kEngOwnText, std::string("Database error in ") + where + ": " + msg);
}

PgConn::~PgConn() {
  if (ahead_ != nullptr) PQclear(ahead_);
  if (c_ != nullptr) PQfinish(c_);
}

int PgConn::Open(const std::string& conninfo, const std::string& schema, bool listen,
                 std::unique_ptr<PgConn>* out) {
  auto conn = std::make_unique<PgConn>();
  conn->conninfo_ = conninfo;
  conn->schema_ = schema;
  conn->channel_ = schema;
  conn->listen_ = listen;
  // The connection string's own keywords come last, so that they win.
  const char* keys[] = {"connect_timeout", "fallback_application_name", "dbname", nullptr};
  const char* values[] = {"20", "quillon", conninfo.c_str(), nullptr};
  conn->c_ = PQconnectdbParams(keys, values, 1);
  if (conn->c_ == nullptr) return StoreFail(kEngNoMemory);
  if (PQstatus(conn->c_) != CONNECTION_OK)
    return StoreFail(kEngOwnText,
                     "Cannot connect to the dataset's server: " + Message(conn->c_, nullptr));
  // The server's notices ("already exists, skipping") are not the
  // program's output.
  PQsetNoticeProcessor(conn->c_, [](void*, const char*) {}, nullptr);
  if (conn->Setup() != 0) return -1;
  *out = std::move(conn);
  return 0;
}

// The session: texts in UTF-8, the dataset's schema, asynchronous commits
// (a commit survives the crash of a program; a power loss of the server may
// lose the last ones, as with SQLite's synchronous=NORMAL), waits for locks
// bounded as SQLite's busy timeout is, and the server told to notice a
// machine that has gone away (its locks then go).
int PgConn::Setup() {
  std::string sql =
      "SET client_encoding = 'UTF8'; SET search_path TO " + Quoted(c_, schema_) +
      "; SET synchronous_commit = off; SET lock_timeout = '60s';"
      " SET tcp_keepalives_idle = 30; SET tcp_keepalives_interval = 10;"
      " SET tcp_keepalives_count = 3;";
  if (listen_) sql += " LISTEN " + Quoted(c_, channel_) + ";";
  return Exec(sql, "connect");
}

int PgConn::Exec(const std::string& sql, const char* where) {
  Settle();
  if (FlushWrites(where) != 0) return -1;
  std::string all = TakeDeferred() + sql;
  if (all.empty()) return 0;
  PGresult* r = PQexec(c_, all.c_str());
  ExecStatusType st = PQresultStatus(r);
  int rc = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK ? 0 : Fail(r, where);
  PQclear(r);
  return rc;
}

int PgConn::Fail(const PGresult* res, const char* where) { return PgFailure(c_, res, where); }

bool PgConn::Undefer(const std::string& sql) {
  if (pending_.empty() || pending_.back().prepared || pending_.back().sql != sql) return false;
  pending_.pop_back();
  return true;
}

std::string PgConn::TakeDeferred() {
  std::string sql;
  for (const Pending& p : pending_) sql += p.sql + "; ";
  pending_.clear();
  return sql;
}

void PgConn::DeferPrepared(const char* name, int n, const char* const* values, const int* lengths,
                           const int* formats) {
  Pending p;
  p.sql = name;
  p.prepared = true;
  for (int i = 0; i < n; ++i) {
    p.null.push_back(values[i] == nullptr);
    p.values.emplace_back(values[i] != nullptr ? std::string(values[i], static_cast<size_t>(lengths[i]))
                                               : std::string());
    p.formats.push_back(formats[i]);
  }
  pending_.push_back(std::move(p));
}

bool PgConn::HasPreparedPending() const {
  for (const Pending& p : pending_)
    if (p.prepared) return true;
  return false;
}

int PgConn::FlushWrites(const char* where) {
  if (!HasPreparedPending()) return 0;
  PGresult* none = nullptr;
  return Pipeline(nullptr, 0, nullptr, nullptr, nullptr, where, &none);
}

// The deferred commands and the statement go out together and their
// results come back together (libpq's pipeline mode): one round trip to
// the server where there would be one per command. The first failure is
// the statement's.
int PgConn::ExecPrepared(const char* name, int n, const char* const* values, const int* lengths,
                         const int* formats, const char* where, PGresult** out) {
  *out = nullptr;
  Settle();
  if (pending_.empty()) {
    *out = PQexecPrepared(c_, name, n, values, lengths, formats, 1);
    return 0;
  }
  return Pipeline(name, n, values, lengths, formats, where, out);
}

int PgConn::Pipeline(const char* name, int n, const char* const* values, const int* lengths,
                     const int* formats, const char* where, PGresult** out) {
  *out = nullptr;
  Settle();
  if (PQenterPipelineMode(c_) != 1) {
    pending_.clear();
    spoiled_ = true;
    return Fail(nullptr, where);
  }
  // (The connection is idle between calls, so pipeline mode is always
  // there to enter; a connection that cannot is lost.)
  std::vector<Pending> cmds = std::move(pending_);
  pending_.clear();
  bool sent = true;
  for (const Pending& cmd : cmds) {
    if (!sent) break;
    if (!cmd.prepared) {
      sent = PQsendQueryParams(c_, cmd.sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
      continue;
    }
    std::vector<const char*> v(cmd.values.size());
    std::vector<int> l(cmd.values.size());
    for (size_t i = 0; i < v.size(); ++i) {
      v[i] = cmd.null[i] ? nullptr : cmd.values[i].data();
      l[i] = static_cast<int>(cmd.values[i].size());
    }
    sent = PQsendQueryPrepared(c_, cmd.sql.c_str(), static_cast<int>(v.size()), v.data(), l.data(),
                               cmd.formats.data(), 1) == 1;
  }
  if (name != nullptr) sent = sent && PQsendQueryPrepared(c_, name, n, values, lengths, formats, 1) == 1;
  sent = sent && PQpipelineSync(c_) == 1;
  int rc = 0;
  PGresult* main = nullptr;
  if (!sent) {
    rc = Fail(nullptr, where);
    spoiled_ = true;
  } else {
    // Each query's results end with a null; the sync's result ends it all.
    const size_t queries = cmds.size() + (name != nullptr ? 1 : 0);
    for (size_t i = 0; i < queries; ++i) {
      bool any = false;
      while (PGresult* r = PQgetResult(c_)) {
        any = true;
        ExecStatusType st = PQresultStatus(r);
        if (i < cmds.size()) {
          if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && rc == 0) {
            rc = Fail(r, where);
            spoiled_ = true;
          }
          PQclear(r);
        } else if (main == nullptr) {
          main = r;
        } else {
          PQclear(r);
        }
      }
      if (!any && Broken()) break;
    }
    for (;;) {
      PGresult* r = PQgetResult(c_);
      if (r == nullptr) {
        if (Broken()) break;
        continue;
      }
      bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
      PQclear(r);
      if (sync) break;
    }
  }
  PQexitPipelineMode(c_);
  if (rc == 0 && name != nullptr && main == nullptr) rc = Fail(nullptr, where);
  if (rc != 0) {
    if (main != nullptr) PQclear(main);
    return rc;
  }
  *out = main;
  return 0;
}

uint64_t PgConn::SendAhead(const char* name, int n, const char* const* values, const int* lengths,
                           const int* formats) {
  if (!pending_.empty() || spoiled_ || Broken()) return 0;
  Settle();
  DropAhead(ahead_tag_);
  if (PQsendQueryPrepared(c_, name, n, values, lengths, formats, 1) != 1) return 0;
  ahead_on_way_ = true;
  ahead_tag_ = ++ahead_count_;
  return ahead_tag_;
}

void PgConn::Settle() {
  if (!ahead_on_way_) return;
  ahead_on_way_ = false;
  PGresult* got = nullptr;
  while (PGresult* r = PQgetResult(c_)) {
    if (got == nullptr)
      got = r;
    else
      PQclear(r);
  }
  if (got != nullptr && PQresultStatus(got) != PGRES_TUPLES_OK) {
    // The failed read undid the open transaction: what comes next in it
    // must hear that its writes are gone.
    if (PQtransactionStatus(c_) == PQTRANS_INERROR) spoiled_ = true;
    PQclear(got);
    got = nullptr;
  }
  if (ahead_tag_ == 0) {
    if (got != nullptr) PQclear(got);  // not wanted any more
    return;
  }
  ahead_ = got;
  if (ahead_ == nullptr) ahead_tag_ = 0;
}

PGresult* PgConn::TakeAhead(uint64_t tag) {
  Settle();
  if (tag == 0 || tag != ahead_tag_) return nullptr;
  PGresult* r = ahead_;
  ahead_ = nullptr;
  ahead_tag_ = 0;
  return r;
}

void PgConn::DropAhead(uint64_t tag) {
  if (tag == 0 || tag != ahead_tag_) return;
  ahead_tag_ = 0;
  if (ahead_ != nullptr) PQclear(ahead_);
  ahead_ = nullptr;
}

std::string PgConn::quoted_channel() const { return Quoted(c_, channel_); }

int PgConn::Reconnect() {
  pending_.clear();  // they belonged to the transaction the connection took along
  spoiled_ = false;
  ahead_on_way_ = false;  // PQreset drops it with the connection
  DropAhead(ahead_tag_);
  PQreset(c_);
  if (PQstatus(c_) != CONNECTION_OK)
    return StoreFail(kEngOwnText,
                     "The connection to the dataset's server is lost and cannot be made again: " +
                         Message(c_, nullptr));
  ++generation_;
  return Setup();
}

// ---------------------------------------------------------------- statements

PgStatement::PgStatement(PgBackend* owner, PgConn* conn, std::string_view sql)
    : owner_(owner),
      conn_(conn),
      sql_(ServerSql(sql)),
      name_("q" + std::to_string(++g_statement_names)),
      written_(WrittenTable(sql)) {}

PgStatement::~PgStatement() { Reset(); }

PgStatement::Param& PgStatement::At(int index) {
  if (static_cast<size_t>(index) > params_.size()) params_.resize(static_cast<size_t>(index));
  return params_[static_cast<size_t>(index) - 1];
}

void PgStatement::BindInt(int index, int64_t value) {
  Param& p = At(index);
  p.kind = Kind::kInt;
  p.bytes = std::to_string(value);
}

void PgStatement::BindText(int index, std::string_view text) {
  Param& p = At(index);
  p.kind = Kind::kText;
  p.bytes.assign(text.data(), text.size());
}

void PgStatement::BindBlob(int index, const void* data, size_t size) {
  Param& p = At(index);
  p.kind = Kind::kBlob;
  p.bytes.assign(static_cast<const char*>(data), size);
}

void PgStatement::BindNull(int index) { At(index).kind = Kind::kNull; }

// Prepared once per connection, with the parameters' types asked for, so
// that each value goes in the form its type takes (bytes as binary).
int PgStatement::Prepare(const char* where) {
  PGconn* c = conn_->raw();
  if (conn_->Exec("", where) != 0) return -1;  // the deferred commands first
  PGresult* r = PQprepare(c, name_.c_str(), sql_.c_str(), 0, nullptr);
  if (PQresultStatus(r) != PGRES_COMMAND_OK) {
    int rc = conn_->Fail(r, where);
    PQclear(r);
    return rc;
  }
  PQclear(r);
  r = PQdescribePrepared(c, name_.c_str());
  if (PQresultStatus(r) != PGRES_COMMAND_OK) {
    int rc = conn_->Fail(r, where);
    PQclear(r);
    return rc;
  }
  types_.assign(static_cast<size_t>(PQnparams(r)), 0);
  for (int i = 0; i < PQnparams(r); ++i) types_[static_cast<size_t>(i)] = PQparamtype(r, i);
  PQclear(r);
  prepared_ = conn_->generation();
  return 0;
}

int PgStatement::Step(const char* where) {
  if (res_ == nullptr) {
    // A read outside a write group that finds the connection lost (the
    // server restarted, the network failed since the last call) is made
    // once more on a new one: nothing was written, nothing is lost.
    for (int attempt = 0;; ++attempt) {
      if (Execute(where) == 0) break;
      if (attempt > 0 || owner_ == nullptr || !conn_->Broken() || !written_.empty() ||
          owner_->InWriteGroup())
        return -1;
    }
  }
  if (PQresultStatus(res_) != PGRES_TUPLES_OK) return kStoreDone;
  if (++row_ < PQntuples(res_)) return kStoreRow;
  return kStoreDone;
}

// The bound values as libpq takes them: each value's bytes (null for
// NULL), their lengths, and binary for bytes.
void PgStatement::Values(std::vector<const char*>* values, std::vector<int>* lengths,
                         std::vector<int>* formats) const {
  size_t n = types_.size();
  values->assign(n, nullptr);
  lengths->assign(n, 0);
  formats->assign(n, 0);
  for (size_t i = 0; i < n; ++i) {
    if (i >= params_.size() || params_[i].kind == Kind::kNull) continue;
    const Param& p = params_[i];
    (*values)[i] = p.bytes.data();
    (*lengths)[i] = static_cast<int>(p.bytes.size());
    (*formats)[i] = types_[i] == kBytea || types_[i] == kByteaArray ? 1 : 0;
  }
}

int PgStatement::Execute(const char* where) {
  {
    if (owner_ != nullptr && owner_->InWriteGroup() && conn_->spoiled())
      return StoreFail(kEngOwnText, "The server undid the open write group after an error; its "
                                    "writes since the last commit are lost.");
    if (owner_ != nullptr && owner_->Ready() != 0) return -1;
    if (prepared_ != conn_->generation() && Prepare(where) != 0) return -1;
    size_t n = types_.size();
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    Values(&values, &lengths, &formats);
    if (conn_->ExecPrepared(name_.c_str(), static_cast<int>(n), values.data(), lengths.data(),
                            formats.data(), where, &res_) != 0)
      return -1;
    ExecStatusType st = PQresultStatus(res_);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
      int rc = conn_->Fail(res_, where);
      PQclear(res_);
      res_ = nullptr;
      return rc;
    }
    const char* tuples = PQcmdTuples(res_);
    changes_ = tuples != nullptr && *tuples != '\0' ? std::strtoll(tuples, nullptr, 10) : 0;
    if (!written_.empty() && owner_ != nullptr && !tells_writes_) owner_->TableWritten(written_);
    row_ = -1;
  }
  return 0;
}

// Inside a write group the write goes with the next statement (or the
// commit): no round trip of its own. Its failure spoils the group, which is
// then undone whole (PgConn::spoiled).
int PgStatement::Send(const char* where) {
  if (owner_ == nullptr || !owner_->InWriteGroup() || conn_->spoiled() || res_ != nullptr)
    return Step(where) < 0 ? -1 : 0;
  if (owner_->Ready() != 0) return -1;
  if (prepared_ != conn_->generation() && Prepare(where) != 0) return -1;
  size_t n = types_.size();
  std::vector<const char*> values;
  std::vector<int> lengths, formats;
  Values(&values, &lengths, &formats);
  conn_->DeferPrepared(name_.c_str(), static_cast<int>(n), values.data(), lengths.data(),
                       formats.data());
  changes_ = 0;
  if (!written_.empty() && !tells_writes_) owner_->TableWritten(written_);
  return 0;
}

uint64_t PgStatement::SendAhead() {
  if (owner_ == nullptr || conn_->Broken() || conn_->HasDeferred() || conn_->spoiled()) return 0;
  if (prepared_ != conn_->generation() && Prepare("read") != 0) {
    StoreClearError();  // the read is made as usual, and fails there if it must
    return 0;
  }
  std::vector<const char*> values;
  std::vector<int> lengths, formats;
  Values(&values, &lengths, &formats);
  return conn_->SendAhead(name_.c_str(), static_cast<int>(types_.size()), values.data(),
                          lengths.data(), formats.data());
}

bool PgStatement::TakeAhead(uint64_t tag) {
  Reset();
  res_ = conn_->TakeAhead(tag);
  row_ = -1;
  changes_ = 0;
  return res_ != nullptr;
}

int64_t PgStatement::Int(int column) {
  const char* v = PQgetvalue(res_, row_, column);
  int len = PQgetlength(res_, row_, column);
  switch (PQftype(res_, column)) {
    case kInt8:
    case kInt4:
    case kInt2: return BigEndian(v, len);
    case kOid: return static_cast<int64_t>(static_cast<uint64_t>(BigEndian(v, len)) & 0xFFFFFFFFu);
    case kBool: return len > 0 && v[0] != 0 ? 1 : 0;
    default: return std::strtoll(std::string(v, static_cast<size_t>(len)).c_str(), nullptr, 10);
  }
}

std::string_view PgStatement::Bytes(int column) {
  return std::string_view(PQgetvalue(res_, row_, column),
                          static_cast<size_t>(PQgetlength(res_, row_, column)));
}

bool PgStatement::IsNull(int column) { return PQgetisnull(res_, row_, column) != 0; }

void PgStatement::Reset() {
  if (res_ != nullptr) PQclear(res_);
  res_ = nullptr;
  row_ = -1;
  params_.clear();
}
