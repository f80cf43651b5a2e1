// The back end of an open dataset: the one interface behind which the engine
// keeps its data, with two implementations, SQLite (dataset.db in the dataset
// directory, qlwin/sqlite_backend.cc) and a PostgreSQL server (a schema of its
// own per dataset, named by the file dataset.pg, qlwin/pg_backend.cc).
//
// What is the same on both (the engine above relies on it):
//  - Records: key order is byte order of the key bytes (qlwin/tables.h),
//    duplicates by row id; a read that finds nothing is not a failure.
//  - Transactions: one write transaction at a time per connection (the write
//    group), savepoints inside it; a statement that fails for a reason the
//    engine expects (a duplicate key, a changed record) never spoils the
//    transaction; any other failure may undo it, which InTransaction() then
//    tells (the engine reports the group as lost).
//  - Statements: the engine's other tables are reached with portable SQL
//    (StoreStatement): parameters ?1..?N, values bound as integers, texts or
//    byte strings, upserts as INSERT ... ON CONFLICT, no back-end functions.
//  - Document numbers are drawn atomically; comment edit locks belong to a
//    running process and free themselves when it (or its machine) is gone.
//
// Every method records its failure with StoreFail (qlwin/store.h) and returns
// -1, unless it says otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "qlwin/search_parse.h"
#include "qlwin/tables.h"
#include "qlwin/textindex_source.h"

// Results of StoreStatement::Step.
inline constexpr int kStoreRow = 1;
inline constexpr int kStoreDone = 0;

// A prepared statement of portable SQL, kept by its back end until the dataset
// closes. Bindings and results live until Reset.
class StoreStatement {
 public:
  virtual ~StoreStatement() = default;
  virtual void BindInt(int index, int64_t value) = 0;
  // Texts and byte strings are copied. A text is an identifier or a value the
  // engine reads back as bytes (it need not be valid in any character set).
  virtual void BindText(int index, std::string_view text) = 0;
  virtual void BindBlob(int index, const void* data, size_t size) = 0;
  virtual void BindNull(int index) = 0;
  // The first call runs the statement, later calls move to its next row:
  // kStoreRow, kStoreDone, or -1 (recorded; where names the work for messages).
  virtual int Step(const char* where) = 0;
  // Columns of the current row.
  virtual int64_t Int(int column) = 0;
  virtual std::string_view Bytes(int column) = 0;  // a text or byte-string column's bytes
  virtual bool IsNull(int column) = 0;
  // Rows changed by the last run of an INSERT, UPDATE or DELETE.
  virtual int64_t Changes() = 0;
  // Ends the run and forgets the bindings.
  virtual void Reset() = 0;
  // Runs a write whose only result is success or failure (no rows, no row
  // count asked): 0 or -1 recorded. Inside a write group a back end may
  // send it later, with its next statement, in one round trip; a failure
  // then fails that statement and undoes the whole group.
  virtual int Send(const char* where) { return Step(where) < 0 ? -1 : 0; }
};

enum class StoreSeek {
  kEqual,    // the first record whose key equals keyval
  kGreater,  // the first after keyval
  kNext,     // the first after (keyval, id) in key order (id counts for duplicates only)
  kPrev,     // the last before (keyval, id)
  kLast,     // the last of all
};

// The engine's savepoints inside the write group: a unit of work, and the
// running operation (inside a unit when one is open).
enum class StoreSavepoint { kOperation, kUnit };

// Who holds the edit lock of a document's comment.
enum class LockHolder { kNone, kThisProcess, kOther };

// Settings of the open dataset that the back end applies.
struct StoreSettings {
  bool synchronous_full = false;  // commits survive a power loss
  int group_ms = 250;             // the longest a read may lag behind others' commits
};

class StoreBackend {
 public:
  virtual ~StoreBackend() = default;
  // "SQLite" or "PostgreSQL" (for messages).
  virtual const char* Name() const = 0;

  // ---- statements
  // The cached statement for sql, reset; null when it cannot be prepared
  // (recorded).
  virtual StoreStatement* Statement(std::string_view sql) = 0;
  // Runs portable DDL (CREATE TABLE / INDEX ... IF NOT EXISTS; column types
  // INTEGER, TEXT, BLOB). 0 or -1.
  virtual int ExecDdl(std::string_view sql) = 0;
  // Whether the dataset has the table (one that older datasets may lack).
  virtual bool HasTable(std::string_view name) = 0;

  // ---- transactions
  virtual int BeginWrite() = 0;  // the write group's transaction; waits for others
  // A read transaction for the reads between writes, when the back end gains
  // from one: true when one was opened (EndRead ends it).
  virtual bool BeginRead() = 0;
  virtual void EndRead() = 0;
  virtual int Commit() = 0;
  virtual void Rollback() = 0;
  // Savepoints nest: a unit of work (qlwin_import.h) holds operations.
  virtual int Savepoint(StoreSavepoint which) = 0;
  virtual int ReleaseSavepoint(StoreSavepoint which) = 0;
  virtual void RollbackToSavepoint(StoreSavepoint which) = 0;  // and releases it
  // True while the write transaction is open and usable (false after the back
  // end undid it on a failure).
  virtual bool InTransaction() = 0;
  virtual int Apply(const StoreSettings& settings) = 0;
  // The next commit (only) survives a power loss whatever the settings say.
  virtual int SetNextCommitDurable(bool on) = 0;
  // Outside a write group: what was committed survives a power loss once the
  // file systems of the dataset directory and storage root are synced too.
  virtual int MakeCommittedDurable() = 0;
  // Refuses every change (a dry run), or allows them again.
  virtual int SetReadOnly(bool on) = 0;
  virtual bool ReadOnly() = 0;
  // A number that stays the same while the reads cannot come to see another
  // connection's commit (for records read ahead by a caller, qlwin_readahead.h);
  // -1 when every read may see a new one.
  virtual int64_t ViewVersion() = 0;
  // The dataset is being closed (its connection may be kept for the next
  // open): what belongs to the open dataset alone goes.
  virtual void Closing() {}

  // ---- records of the engine's tables (qlwin/tables.h)
  // 1 found (*id, *rec), 0 none, -1 failed. A back end may keep a walk going
  // (a stepping statement, rows read ahead) for the next read from the place
  // it returned.
  virtual int ReadRecord(const TableDef& t, const KeyDef& k, StoreSeek op, const std::string& keyval,
                         int64_t id, int64_t* out_id, std::string* rec) = 0;
  // Stops every walk that keeps a statement running (before writes and
  // commits) and, when forget is true, drops what was read ahead (the reads
  // are to see others' latest commits).
  virtual void EndWalks(bool forget) = 0;
  // Adds rec; *id receives its row id. 0, or -1/-105 on a duplicate key.
  virtual int InsertRecord(const TableDef& t, const void* rec, int64_t* id) = 0;
  // Activity records (48 bytes each) of the group, in order, inserted just
  // before it commits: their row ids grow in commit order across processes.
  virtual int InsertActivity(const unsigned char* recs, size_t count) = 0;
  // Rewrites the record whose primary key is asRead's with changed, only when
  // the stored record still equals asRead byte for byte; changing: bit i set
  // when key i changes. 1 rewritten (*id), 0 no such record as read, -1
  // failed (-105 when a changed key clashes).
  virtual int RewriteRecord(const TableDef& t, const void* asRead, const void* changed,
                            unsigned changing, int64_t* id) = 0;
  // Replaces row id with rec, every key written. 0 or -1 (-105).
  virtual int ReplaceRecord(const TableDef& t, int64_t id, const void* rec) = 0;
  // Deletes row id when it still holds rec: 1 deleted, 0 not, -1.
  virtual int DeleteRecord(const TableDef& t, int64_t id, std::string_view rec) = 0;
  // 1 when row id exists, 0 when not, -1.
  virtual int RecordExists(const TableDef& t, int64_t id) = 0;

  // ---- the document-number counter
  // Draws a number past the counter and the highest profile (as this process
  // sees them); two processes never draw the same.
  virtual int DrawDocNumber(int64_t* number) = 0;
  // Keeps the counter at least at doc; *reached receives its value.
  virtual int RaiseDocCounter(uint32_t doc, int64_t* reached) = 0;
  // The number DrawDocNumber would give now, drawing nothing.
  virtual int PeekDocNumber(int64_t* number) = 0;

  // ---- comment edit locks; `stored` is the lock column of the comment's row
  virtual LockHolder CommentLockHolder(uint32_t doc, std::string_view stored) = 0;
  // Takes the lock of doc for this process (its holder was kNone): *stored
  // receives what the row's lock column is to hold. 1 taken, 0 another
  // process took it first, -1.
  virtual int TakeCommentLock(uint32_t doc, std::string* stored) = 0;
  // The comment of doc was stored: its lock goes once the group commits.
  virtual void CommentStored(uint32_t doc) = 0;
  // At close: gives back the locks this process holds (docs).
  virtual void ReleaseCommentLocks(const std::set<uint32_t>& docs) = 0;

  // ---- the text index (qlwin/textindex.h) and QuickSeek (qlwin/search.cc)
  // Before the entries of docs (in number order) are built from what the
  // dataset holds and written: waits for any other group that is writing
  // one of them and keeps them to this group until it ends, so that an
  // entry is never built from what another process is changing and then
  // written over the entry that process stores. Nothing where a group keeps
  // every other writer out anyway.
  virtual int LockTextIndexEntries(const std::vector<uint32_t>& docs) {
    (void)docs;
    return 0;
  }
  virtual int TextIndexPut(uint32_t doc, const TextColumns& cols) = 0;
  virtual int TextIndexRemove(uint32_t doc) = 0;
  virtual int TextIndexClear() = 0;
  virtual bool TextIndexHas(uint32_t doc) = 0;  // false also when it cannot be told
  virtual int TextIndexDocuments(std::vector<uint32_t>* docs) = 0;  // in number order
  // The indexed documents the query finds, in number order, at most max + 1.
  // 0, -1, or kEngInvalidParam with *why when the index refused the query.
  virtual int Search(const QuickSeekQuery& query, int max, std::vector<uint32_t>* hits,
                     std::string* why) = 0;

  // ---- administration
  // The back end's own consistency check; say() per problem. 0 or -1.
  virtual int CheckDatabase(const std::function<void(const std::string&)>& say) = 0;
  // What a dataset made by an older engine lacks, added at open. 0 or -1.
  virtual int Upgrade() = 0;
};

// Which back end a dataset directory names: its dataset.db (SQLite) or its
// dataset.pg (a PostgreSQL server). kNone when it holds neither.
enum class StoreKind { kNone, kSqlite, kPostgres };
StoreKind DatasetKind(const std::string& dir);
// The file that makes dir a dataset: dir + "dataset.db" or "dataset.pg"
// (dataset.db when it holds neither).
std::string DatasetFileName(const std::string& dir);

// Opens the dataset's back end (dir native, with its "/"). 0 with *out, or -1
// (-108 when dir holds no dataset).
int OpenStoreBackend(const std::string& dir, std::unique_ptr<StoreBackend>* out);
int OpenSqliteBackend(const std::string& dir, std::unique_ptr<StoreBackend>* out);
int OpenPgBackend(const std::string& dir, std::unique_ptr<StoreBackend>* out);

// Creates the tables of a new dataset in dir (which exists and holds none)
// with the control record. 0 or -1; nothing is left behind on failure.
int CreateSqliteDataset(const std::string& dir, const void* control);
int CreatePgDataset(const std::string& dir, const void* control, const std::string& conninfo);
