// Internal interface of the engine's store (not for lib/ or programs).
//
// The store is the open dataset's back end (qlwin/store_backend.h: SQLite or
// a PostgreSQL server). The storage code of qlwin/ (OAM, path rules, text
// index, QuickSeek) uses this header: the back end and its statements, the
// settings, the write groups and the hooks below.
//
// Invariants kept here:
//  1. Every engine write operation runs inside StoreWriteBegin/StoreWriteEnd,
//     so that an operation is applied whole or not at all, whatever happens
//     to the process (a SAVEPOINT when the open group holds earlier
//     operations; the group's first operation is undone with the group).
//  2. A group is committed after group_writes operations, when it is
//     group_ms old, on EngCommit, at close and at exit; in "operation" mode
//     after every operation.
//  3. The commit hook (EngSetCommitHook) runs after every commit, never
//     before one. The rollback hook (EngSetRollbackHook) runs once for every
//     group of finished writes that was undone, on the program's thread and
//     before any later commit hook; until it has run EngPendingWrites()
//     reports at least 1.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "qlwin/store_backend.h"

// True when a dataset is open.
bool StoreIsOpen();
// The open dataset's back end (null when none). Write only between
// StoreWriteBegin/End; reads may run at any time (inside an engine call they
// share the call's read transaction or write group).
StoreBackend* TheStore();

// A statement of the open dataset (portable SQL, qlwin/store_backend.h),
// reset when this goes. A statement that cannot be prepared (or no open
// dataset) fails at Step with the failure recorded.
class Sql {
 public:
  explicit Sql(std::string_view text);
  ~Sql() {
    if (s_ != nullptr) s_->Reset();
  }
  Sql(const Sql&) = delete;
  Sql& operator=(const Sql&) = delete;
  // False when the statement could not be prepared (the failure is recorded).
  explicit operator bool() const { return s_ != nullptr; }
  void BindInt(int i, int64_t v) {
    if (s_ != nullptr) s_->BindInt(i, v);
  }
  void BindText(int i, std::string_view v) {
    if (s_ != nullptr) s_->BindText(i, v);
  }
  void BindBlob(int i, const void* p, size_t n) {
    if (s_ != nullptr) s_->BindBlob(i, p, n);
  }
  void BindNull(int i) {
    if (s_ != nullptr) s_->BindNull(i);
  }
  // kStoreRow, kStoreDone or -1 (recorded).
  int Step(const char* where);
  int64_t Int(int c) { return s_->Int(c); }
  std::string_view Bytes(int c) { return s_->Bytes(c); }
  std::string Text(int c) { return std::string(s_->Bytes(c)); }
  bool IsNull(int c) { return s_->IsNull(c); }
  int64_t Changes() { return s_ != nullptr ? s_->Changes() : 0; }
  // Runs a statement without result rows: 0 or -1.
  int Run(const char* where) { return Step(where) < 0 ? -1 : 0; }
  // A write that may go to the server later (StoreStatement::Send): 0 or -1.
  int Send(const char* where);

 private:
  StoreStatement* s_;
};
// The dataset directory as given to EngOpenDataset.
const std::string& StoreDatasetDir();
// The storage root: the storage_root setting made absolute.
std::string StoreStorageRoot();
// A setting's value (see qlwin_admin.h), or dflt when it is not stored.
std::string StoreSetting(const std::string& name, const std::string& dflt);
// The user given to EngOpenDataset (internal character set, may be empty).
const std::string& StoreUser();

// Records a failure: sets the last error to detail (and errno), and when
// text is given makes it the engine text of EngGetErrorText. Returns -1.
int StoreFail(int detail, const std::string& text = std::string());
// Clears the last error (at the start of each operation).
void StoreClearError();

// EngSetReadOnly (qlwin/read_only.cc): whether the open connection refuses
// changes, and the failure an OAM write gets then.
bool StoreReadOnly();
int StoreReadOnlyRefusal();

// Starts one write operation (named for messages): opens the write group
// when none is open and a savepoint for the operation. 0 or -1.
int StoreWriteBegin();
// Ends it: rc == 0 releases the savepoint (and commits when the group is
// full or in operation mode); rc != 0 rolls the operation back. Returns rc,
// or -1 when the release/commit itself failed.
int StoreWriteEnd(int rc);
// Runs fn once right after the open group has committed (for example the
// removal of a deleted document's files); dropped when the group rolls back.
// Without an open group fn runs at once.
void StoreAfterCommit(std::function<void()> fn);

// Reads the record of table whose key (key fields of keyrec) equals, into
// out, without touching the table's cursor. 0, or -1/-101.
int StoreGet(int table, int key, const void* keyrec, void* out);
// The comment text of doc (empty when there is none), without touching
// cursors, locks or the last error. 0, or -1 on a database failure.
int StoreGetComment(uint32_t doc, std::string* text);

// ---- hooks implemented by the storage code (qlwin/storage_hooks.cc) -------
// After the dataset was opened (the first open of a new dataset too):
// create the storage's own tables if missing. 0 or a negative detail (the open then fails).
int StorageOnOpen();
// Inside the delete operation of profile doc (record = the profile as it
// was): remove its text-index entry; schedule the removal of its stored
// files with StoreAfterCommit. A file that another document's record names
// stays: *kept (when given) receives a text saying which. Comment and
// version records are removed by the engine. 0, or -1 (with StoreFail) to
// refuse the delete.
int StorageOnProfileDelete(uint32_t doc, const void* profile, std::string* kept);
// Before the dataset is closed: release search lists and the like.
void StorageOnClose();
