// The PostgreSQL back end (qlwin/store_backend.h): the dataset's tables live
// in a schema of their own on a server that the processes of many machines
// reach (the file dataset.pg in the dataset directory names the server and
// the schema, qlwin/pg_dataset_file.h). Its parts: pg_connection.cc (the
// connection, statements, failures), pg_backend.cc (transactions, settings,
// check), pg_records.cc (records read ahead, activity, the counter),
// pg_locks.cc (comment edit locks), pg_textindex.cc, pg_schema.cc (creation).
//
// How the semantics of dataset.db are kept on a server:
//  - A write group is one transaction (READ COMMITTED); QL_update is one
//    UPDATE ... WHERE rec = <as read>, which waits for another group that
//    holds the row and then finds it changed (-110); a statement that may
//    meet a duplicate key runs so that the clash spoils nothing (ON CONFLICT
//    DO NOTHING, or a savepoint of its own).
//  - Every group that commits sends a notification on the dataset's
//    channel; the connection listens to it, so that what was read ahead is
//    dropped as soon as another process has committed (ViewVersion).
//  - Document numbers are drawn on a second connection, each draw a
//    transaction of its own: no process waits for another's write group.
//  - Comment edit locks are the server's advisory locks of the session:
//    they go with the connection when the process ends, or when the server
//    stops hearing from its machine (TCP keepalive).
//  - Activity records are inserted at the end of a group under a lock that
//    is held to its commit, so their row ids grow in commit order.
//  - A lost connection is a failure of the call that meets it (the group,
//    undone by the server, is reported lost); the next call connects again.
#pragma once

#include <libpq-fe.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "qlwin/store_backend.h"

class PgBackend;

// One connection to the server, in the dataset's schema.
class PgConn {
 public:
  ~PgConn();
  // Connects with conninfo and sets the session up (schema, durability,
  // waits, the dataset's channel when listen). 0, or -1 recorded.
  static int Open(const std::string& conninfo, const std::string& schema, bool listen,
                  std::unique_ptr<PgConn>* out);
  // The connection for a call of libpq's own: a read sent ahead is
  // collected first (Settle), so that the connection is idle.
  PGconn* raw() {
    Settle();
    return c_;
  }
  // The connection as it is, a read sent ahead perhaps still on its way
  // (for what never talks to the server: notifications, the server's process).
  PGconn* busy_raw() { return c_; }
  // Runs SQL without parameters (one or more statements), after the
  // commands deferred. 0 or -1 recorded.
  int Exec(const std::string& sql, const char* where);
  // A command without parameters or result (a savepoint set or released)
  // kept to go with the next statement, in the same round trip.
  void Defer(std::string sql) { pending_.push_back(Pending{std::move(sql), false, {}, {}, {}}); }
  bool HasDeferred() const { return !pending_.empty(); }
  // Takes back the command deferred last when it is sql (nothing ran since).
  bool Undefer(const std::string& sql);
  void DropDeferred() {
    pending_.clear();
    spoiled_ = false;
  }
  // The deferred commands as SQL to run first ("" when none); taken.
  std::string TakeDeferred();
  // A prepared write (name) with its parameters, kept like a deferred
  // command: it goes to the server with the next statement. A failure of
  // any deferred command spoils the transaction (spoiled()).
  void DeferPrepared(const char* name, int n, const char* const* values, const int* lengths,
                     const int* formats);
  // Sends what is deferred when it holds a prepared write (which cannot go
  // as text): 0, or -1 recorded.
  int FlushWrites(const char* where);
  // What is deferred holds a prepared write.
  bool HasPreparedPending() const;
  // A deferred command failed since the transaction began: what the
  // transaction did is not what the engine was told, so it may only be
  // undone whole (never rolled back to a savepoint and continued).
  bool spoiled() const { return spoiled_; }
  void ClearSpoiled() { spoiled_ = false; }
  // A prepared statement, after the deferred commands in one pipeline.
  // 0 with its result in *out (which the caller checks and clears), or -1
  // recorded.
  int ExecPrepared(const char* name, int n, const char* const* values, const int* lengths,
                   const int* formats, const char* where, PGresult** out);
  // A read sent ahead: the prepared statement goes out now and its result
  // is collected later (TakeAhead), so that the server works on it while
  // the caller goes on. Nothing deferred may be waiting (it would have to go
  // first), and there is one such read at a time: a second one replaces
  // the first. Its tag (never 0), or 0 when not sent (nothing recorded:
  // the caller then reads as usual).
  uint64_t SendAhead(const char* name, int n, const char* const* values, const int* lengths,
                     const int* formats);
  // Collects the result of the read sent ahead (waiting for it) and keeps
  // it for TakeAhead. Every other use of the connection comes after this.
  // A failure of the read is dropped here; inside a transaction, which it
  // has then undone, it spoils the transaction (spoiled()).
  void Settle();
  // The result of the read sent ahead as tag (the caller clears it), or
  // null when it failed, was dropped or replaced.
  PGresult* TakeAhead(uint64_t tag);
  // Reads what has come of the read sent ahead, without waiting.
  void TakeIn() {
    if (ahead_on_way_) PQconsumeInput(c_);
  }
  // The read sent ahead as tag is not wanted (its result goes when it comes).
  void DropAhead(uint64_t tag);
  // Records the failure of res (or of the connection when res is null).
  int Fail(const PGresult* res, const char* where);
  bool Broken() const { return PQstatus(c_) != CONNECTION_OK; }
  // Connects again after the connection was lost. 0 or -1 recorded.
  int Reconnect();
  // Bumped at every reconnect: statements prepared before are gone.
  uint64_t generation() const { return generation_; }
  const std::string& schema() const { return schema_; }
  const std::string& channel() const { return channel_; }
  // The channel as an identifier in SQL.
  std::string quoted_channel() const;

 private:
  int Setup();
  PGconn* c_ = nullptr;
  std::string conninfo_, schema_, channel_;
  bool listen_ = false;
  uint64_t generation_ = 1;
  // A deferred command: SQL without parameters, or a prepared write.
  struct Pending {
    std::string sql;  // the SQL, or the prepared statement's name
    bool prepared = false;
    std::vector<std::string> values;
    std::vector<bool> null;
    std::vector<int> formats;
  };
  // Runs the deferred commands, then the prepared statement name when not
  // null, in one pipeline (see ExecPrepared).
  int Pipeline(const char* name, int n, const char* const* values, const int* lengths,
               const int* formats, const char* where, PGresult** out);
  std::vector<Pending> pending_;  // deferred commands, in order
  bool spoiled_ = false;
  // The read sent ahead: its tag (0: none), whether its result is still on
  // the way, and the result when collected and wanted.
  uint64_t ahead_tag_ = 0, ahead_count_ = 0;
  bool ahead_on_way_ = false;
  PGresult* ahead_ = nullptr;
};

// A statement of portable SQL on a connection (?N parameters become $N).
class PgStatement final : public StoreStatement {
 public:
  PgStatement(PgBackend* owner, PgConn* conn, std::string_view sql);
  ~PgStatement() override;
  void BindInt(int index, int64_t value) override;
  void BindText(int index, std::string_view text) override;
  void BindBlob(int index, const void* data, size_t size) override;
  void BindNull(int index) override;
  int Step(const char* where) override;
  int64_t Int(int column) override;
  std::string_view Bytes(int column) override;
  bool IsNull(int column) override;
  int64_t Changes() override { return changes_; }
  void Reset() override;
  int Send(const char* where) override;
  // Sends the statement as a read ahead (PgConn::SendAhead): its tag, or 0.
  uint64_t SendAhead();
  // Takes the result of the read sent ahead as tag for Step to go through:
  // true, or false when there is none (the caller then reads as usual).
  bool TakeAhead(uint64_t tag);
  // The table an INSERT, UPDATE or DELETE writes ("" for others).
  const std::string& written_table() const { return written_; }
  // The caller tells the back end row by row what the statement wrote
  // (PgBackend::Written): the table as a whole is not dropped.
  void TellsWrites() { tells_writes_ = true; }

 private:
  enum class Kind { kNull, kInt, kText, kBlob };
  struct Param {
    Kind kind = Kind::kNull;
    std::string bytes;  // the value's text (integers in decimal) or bytes
  };
  int Prepare(const char* where);
  // Runs the statement into res_. 0, or -1 recorded.
  int Execute(const char* where);
  void Values(std::vector<const char*>* values, std::vector<int>* lengths,
              std::vector<int>* formats) const;
  Param& At(int index);

  PgBackend* owner_;
  PgConn* conn_;
  std::string sql_, name_, written_;
  bool tells_writes_ = false;
  uint64_t prepared_ = 0;  // the connection generation it was prepared in
  std::vector<Oid> types_;
  std::vector<Param> params_;
  PGresult* res_ = nullptr;
  int row_ = -1;
  int64_t changes_ = 0;
};

// Maps a statement's failure: SQLSTATE and message to a detail code.
int PgFailure(PGconn* c, const PGresult* res, const char* where);

// A connection string a dataset may keep: valid for libpq, one line, and
// without a password. 0, or -1 recorded.
int CheckConnectionString(const std::string& conninfo);

class PgBackend final : public StoreBackend {
 public:
  PgBackend(std::unique_ptr<PgConn> conn, std::string conninfo, int lock_space);
  ~PgBackend() override;
  const char* Name() const override { return "PostgreSQL"; }

  StoreStatement* Statement(std::string_view sql) override;
  int ExecDdl(std::string_view sql) override;
  bool HasTable(std::string_view name) override;

  int BeginWrite() override;
  bool BeginRead() override { return false; }  // every statement sees the latest commits
  void EndRead() override {}
  int Commit() override;
  void Rollback() override;
  int Savepoint(StoreSavepoint which) override;
  int ReleaseSavepoint(StoreSavepoint which) override;
  void RollbackToSavepoint(StoreSavepoint which) override;
  bool InTransaction() override;
  int Apply(const StoreSettings& settings) override;
  int SetNextCommitDurable(bool on) override;
  int MakeCommittedDurable() override;
  int SetReadOnly(bool on) override;
  bool ReadOnly() override { return read_only_; }
  int64_t ViewVersion() override;
  void Closing() override;

  int ReadRecord(const TableDef& t, const KeyDef& k, StoreSeek op, const std::string& keyval,
                 int64_t id, int64_t* out_id, std::string* rec) override;
  void EndWalks(bool forget) override;
  int InsertRecord(const TableDef& t, const void* rec, int64_t* id) override;
  int InsertActivity(const unsigned char* recs, size_t count) override;
  int RewriteRecord(const TableDef& t, const void* asRead, const void* changed, unsigned changing,
                    int64_t* id) override;
  int ReplaceRecord(const TableDef& t, int64_t id, const void* rec) override;
  int DeleteRecord(const TableDef& t, int64_t id, std::string_view rec) override;
  int RecordExists(const TableDef& t, int64_t id) override;

  int DrawDocNumber(int64_t* number) override;
  int RaiseDocCounter(uint32_t doc, int64_t* reached) override;
  int PeekDocNumber(int64_t* number) override;

  LockHolder CommentLockHolder(uint32_t doc, std::string_view stored) override;
  int TakeCommentLock(uint32_t doc, std::string* stored) override;
  void CommentStored(uint32_t doc) override;
  void ReleaseCommentLocks(const std::set<uint32_t>&) override {}  // at Closing

  int LockTextIndexEntries(const std::vector<uint32_t>& docs) override;
  int TextIndexPut(uint32_t doc, const TextColumns& cols) override;
  int TextIndexRemove(uint32_t doc) override;
  int TextIndexClear() override;
  bool TextIndexHas(uint32_t doc) override;
  int TextIndexDocuments(std::vector<uint32_t>* docs) override;
  int Search(const QuickSeekQuery& query, int max, std::vector<uint32_t>* hits,
             std::string* why) override;

  int CheckDatabase(const std::function<void(const std::string&)>& say) override;
  int Upgrade() override { return 0; }

  // For statements: a table was written through a statement.
  void TableWritten(const std::string& name);
  // The server's process of the connection (for tests).
  int ServerProcess() const { return PQbackendPID(conn_->busy_raw()); }
  // A write group (a transaction of ours) is open.
  bool InWriteGroup() const { return in_txn_; }
  // Ready to talk to the server: connects again when the connection was lost
  // while no transaction was open. 0 or -1 recorded.
  int Ready();

 private:
  // What a walk read ahead in one table: the rows after the place it gave
  // last, in the order of one key, as the server had them when read.
  struct Walk {
    bool valid = false;
    int key = 0;
    int dir = 0;             // +1 next, -1 prev
    int64_t last_id = 0;     // the row given last (the walk's place)
    std::string last_keyval;
    std::deque<std::pair<int64_t, std::string>> rows;
    bool at_end = false;     // the server had no rows after the last one read
    int batch = 0;           // rows asked for at the last read
    int64_t read_at = 0;     // when (CoarseMs) the rows were read
    uint64_t epoch = 0;
    // The read of the batch after the last row, sent ahead as the rows
    // arrived (PgConn::SendAhead; 0: none), its statement and when it went.
    uint64_t ahead = 0;
    PgStatement* ahead_statement = nullptr;
    int64_t ahead_at = 0;
  };
  // What GetEqual found in a small table that programs look up over and
  // over (users, screens, types...), kept like what a walk read ahead: until
  // this process writes the table, another one commits, or group_ms pass.
  struct Found {
    bool found = false;
    int64_t id = 0;
    std::string rec;
  };
  struct LookUps {
    uint64_t epoch = 0;
    int64_t read_at = 0;
    std::map<std::pair<int, std::string>, Found> rows;  // by key number and key bytes
  };
  static bool LooksUp(const TableDef& t);
  void ConnectionRenewed();
  void DropWalks();
  void Forget(Walk& w);
  // The walk's read sent ahead is not wanted: it goes, the rows held stay.
  void DropAhead(Walk& w);
  // A write of row id (keys before and after) in t: walks it touches go.
  void Written(const TableDef& t, int64_t id, const void* before, const void* after);
  // Hears the notifications of other processes' commits and drops what
  // they make stale (qlwin/pg_backend.cc).
  // read_socket: the socket is read now whenever it was read last.
  void Notifications(bool read_socket = false);
  void Notified(const char* payload);
  // A statement of the record functions, which tell Written themselves.
  StoreStatement* RecordStatement(std::string_view sql);
  // What the open write group wrote, told to the others with its commit.
  void GroupWrote(int table, int64_t low_doc, int64_t high_doc);
  std::string GroupPayload() const;
  int FetchWalk(const TableDef& t, const KeyDef& k, int dir, const std::string& keyval, int64_t id,
                bool after_key_only, int limit);
  // The statement of a walk's read, bound.
  StoreStatement* WalkStatement(const TableDef& t, const KeyDef& k, int dir,
                                const std::string& keyval, int64_t id, bool after_key_only,
                                int limit);
  // Takes the rows of s's result into the table's walk. 0, or -1.
  int TakeWalkRows(const TableDef& t, const KeyDef& k, int dir, StoreStatement* s, int limit,
                   int64_t read_at);
  // Sends the read of the batch after the walk's last row ahead, when the
  // walk is long enough to want it.
  void SendWalkAhead(const TableDef& t, const KeyDef& k);
  // Takes the rows of the walk's read sent ahead: true, or false when it
  // cannot serve (the caller reads as usual).
  bool TakeWalkAhead(const TableDef& t, const KeyDef& k);
  int CounterReady();
  int LockActivity();
  int SavepointRun(const std::function<int()>& body, bool* clashed);

  std::unique_ptr<PgConn> conn_;
  std::unique_ptr<PgConn> counter_;  // the second connection, for document numbers
  // The block of document numbers drawn last in this group (block_next_
  // to block_end_ not yet handed out; 0 when none), the size of the next
  // draw, and the draw's statement on the counter connection.
  int64_t block_next_ = 0, block_end_ = 0, block_size_ = 0;
  std::unique_ptr<PgStatement> block_counter_;
  // The block's rest back to the counter, when nobody drew after it.
  void GiveBackNumbers();
  std::string conninfo_;
  int lock_space_;
  std::map<std::string, std::unique_ptr<PgStatement>, std::less<>> cache_;
  static constexpr int kPgTables = 22;  // table numbers are below
  static constexpr uint32_t kWroteOther = 1u << 31;
  Walk walks_[kPgTables];
  LookUps lookups_[kPgTables];
  bool in_txn_ = false;          // our write transaction is open
  bool activity_locked_ = false; // this transaction holds the activity lock
  bool durable_next_ = false;
  bool full_ = false;
  bool read_only_ = false;
  int group_ms_ = 250;
  uint64_t epoch_ = 1;           // the view version
  int64_t group_max_doc_ = 0;    // the highest profile number this group wrote
  // The tables the open group wrote (a bit per table number; kWroteOther:
  // any other table or one not known) and the range of profile numbers.
  uint32_t group_tables_ = 0;
  int64_t group_low_doc_ = 0, group_high_doc_ = -1;
  int64_t heard_at_us_ = 0;      // when the socket was last read for notifications
  // The text-index state of the profile rewritten last (read with it).
  int64_t hint_doc_ = -1;
  bool hint_indexed_ = false;
  std::set<uint32_t> held_;      // comment locks of this session
  std::vector<uint32_t> release_at_commit_;
};
