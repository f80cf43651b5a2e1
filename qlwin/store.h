// Internal interface of the engine's store (not for lib/ or programs).
//
// The store is one SQLite database per dataset (dataset.db in the dataset
// directory). The storage code of qlwin/ (OAM, path rules, text index,
// QuickSeek) uses this header: the open connection, the settings, the write
// groups and the hooks below.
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

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <string>

// True when a dataset is open.
bool StoreIsOpen();
// The open connection (null when none). Use it only between
// StoreWriteBegin/End for writes; reads may run at any time (inside an
// engine call they share the call's read transaction or write group).
sqlite3* StoreDb();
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
// Maps a SQLite result code (with the connection's message) to a detail
// code and records it. Returns -1.
int StoreSqlFail(int sqliteResult, const char* where);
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
int StorageOnOpen(sqlite3* db);
// Inside the delete operation of profile doc (record = the profile as it
// was): remove its text-index entry; schedule the removal of its stored
// files with StoreAfterCommit. A file that another document's record names
// stays: *kept (when given) receives a text saying which. Comment and
// version records are removed by the engine. 0, or -1 (with StoreFail) to
// refuse the delete.
int StorageOnProfileDelete(uint32_t doc, const void* profile, std::string* kept);
// Before the dataset is closed: release search lists and the like.
void StorageOnClose();
