// The SQLite back end (qlwin/store_backend.h): dataset.db in the dataset
// directory, in WAL mode, with a busy timeout, so that the processes of one
// machine share it. Its parts: sqlite_backend.cc (connection, statements,
// transactions, check, creation), sqlite_records.cc (records, activity,
// counter), sqlite_comment_locks.cc, sqlite_textindex.cc (FTS5).
#pragma once

#include <sqlite3.h>

#include <map>
#include <string>
#include <string_view>

#include "qlwin/store_backend.h"

class SqliteStatement final : public StoreStatement {
 public:
  SqliteStatement(sqlite3* db, sqlite3_stmt* s) : db_(db), s_(s) {}
  ~SqliteStatement() override { sqlite3_finalize(s_); }
  void BindInt(int index, int64_t value) override { sqlite3_bind_int64(s_, index, value); }
  void BindText(int index, std::string_view text) override {
    sqlite3_bind_text(s_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  void BindBlob(int index, const void* data, size_t size) override {
    sqlite3_bind_blob(s_, index, data, static_cast<int>(size), SQLITE_TRANSIENT);
  }
  void BindNull(int index) override { sqlite3_bind_null(s_, index); }
  int Step(const char* where) override;
  int64_t Int(int column) override { return sqlite3_column_int64(s_, column); }
  std::string_view Bytes(int column) override {
    const void* p = sqlite3_column_blob(s_, column);
    int n = sqlite3_column_bytes(s_, column);
    return p != nullptr ? std::string_view(static_cast<const char*>(p), n) : std::string_view();
  }
  bool IsNull(int column) override { return sqlite3_column_type(s_, column) == SQLITE_NULL; }
  int64_t Changes() override { return sqlite3_changes64(db_); }
  void Reset() override {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
  sqlite3_stmt* raw() { return s_; }

 private:
  sqlite3* db_;
  sqlite3_stmt* s_;
};

// The FTS5 table of the text index (CREATE ... IF NOT EXISTS).
std::string SqliteTextIndexSchema();

// This process's identity for comment locks ("boot id/pid/start time").
std::string ProcessLockOwner();

// Maps a SQLite result code (with the connection's message) to a detail code
// and records it. Returns -1.
int SqliteFail(sqlite3* db, int rc, const char* where);

class SqliteBackend final : public StoreBackend {
 public:
  explicit SqliteBackend(sqlite3* db);
  ~SqliteBackend() override;
  const char* Name() const override { return "SQLite"; }
  sqlite3* db() { return db_; }

  StoreStatement* Statement(std::string_view sql) override;
  int ExecDdl(std::string_view sql) override;
  bool HasTable(std::string_view name) override;

  int BeginWrite() override;
  bool BeginRead() override;
  void EndRead() override;
  int Commit() override;
  void Rollback() override;
  int Savepoint(StoreSavepoint which) override;
  int ReleaseSavepoint(StoreSavepoint which) override;
  void RollbackToSavepoint(StoreSavepoint which) override;
  bool InTransaction() override { return !sqlite3_get_autocommit(db_); }
  int Apply(const StoreSettings& settings) override;
  int SetNextCommitDurable(bool on) override;
  int MakeCommittedDurable() override { return 0; }  // dataset.db is in the dataset directory
  int SetReadOnly(bool on) override;
  bool ReadOnly() override;
  int64_t ViewVersion() override;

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
  void CommentStored(uint32_t) override {}
  void ReleaseCommentLocks(const std::set<uint32_t>& docs) override;

  int TextIndexPut(uint32_t doc, const TextColumns& cols) override;
  int TextIndexRemove(uint32_t doc) override;
  int TextIndexClear() override;
  bool TextIndexHas(uint32_t doc) override;
  int TextIndexDocuments(std::vector<uint32_t>* docs) override;
  int Search(const QuickSeekQuery& query, int max, std::vector<uint32_t>* hits,
             std::string* why) override;

  int CheckDatabase(const std::function<void(const std::string&)>& say) override;
  int Upgrade() override;

 private:
  enum Op { kEq, kGt, kNext, kPrev, kLast, kOps };
  struct KeyStatements {
    sqlite3_stmt* by_op[kOps] = {};
  };
  struct TableStatements {
    KeyStatements keys[2];
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* replace = nullptr;
    sqlite3_stmt* rewrite[8] = {};  // by the set of keys that change
    sqlite3_stmt* exists = nullptr;
    sqlite3_stmt* del = nullptr;
    // The walk left stepping (next or prev under one key) and the place of
    // the row it gave last: a read from that place steps on.
    sqlite3_stmt* live = nullptr;
    int live_key = 0;
    int live_op = 0;
    int64_t live_id = 0;
  };
  sqlite3_stmt* Prepare(sqlite3_stmt** slot, const std::string& sql);
  sqlite3_stmt* KeyStatement(const TableDef& t, const KeyDef& k, Op op);
  int TakeRow(sqlite3_stmt* s, const TableDef& t, const KeyDef& k, bool live, Op op,
              int64_t* out_id, std::string* rec);
  int Exec(const char* sql, const char* where);
  bool HasDocsizeTable();

  sqlite3* db_;
  std::map<std::string, SqliteStatement*, std::less<>> cache_;
  TableStatements tables_[22];
  std::string lock_owner_;  // this process's identity for comment locks
  int docsize_ = -1;        // whether doc_text keeps FTS5's docsize table (-1: not looked yet)
  bool full_ = false;       // synchronous=FULL is the dataset's setting
  uint64_t txn_ = 0;            // transactions begun (read or write)
  uint64_t version_txn_ = ~0ull;  // the one whose data_version was read last
  int64_t version_ = -1;
  uint64_t empty_txn_ = ~0ull;  // the one in which the text index was last seen empty or not
  bool index_empty_ = false;
};
