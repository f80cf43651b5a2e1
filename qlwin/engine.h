// Internal state of the open dataset and the call discipline of the engine.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "qlwin/qlwin_import.h"
#include "qlwin/store_backend.h"
#include "qlwin/tables.h"

// One table's cursor (see qlwin.h).
struct Cursor {
  bool positioned = false;   // has a place: on a record or in the gap left by a delete
  bool on_record = false;    // the place is a record (what EngDelete deletes)
  int key = 0;               // key of the place (0 = none yet)
  int sought_key = 0;        // key of the last EngGetEqual, for EngGetGreater
  std::string keyval;        // key bytes of the place under key
  int64_t rowid = 0;
  std::string rec;           // the record at the place, as read
};

struct TableState {
  Cursor cursor;
};

// An import mark set in the open group and not yet written.
struct HeldImportMark {
  std::string file;
  ImportMark mark;
};

struct Engine {
  std::unique_ptr<StoreBackend> store;
  std::string dir;
  std::string user;          // opening user (internal), cut to 8
  // The dataset file the connection was opened on (qlwin/parked_connections.h).
  uint64_t file_dev = 0, file_ino = 0;
  int sync_level = 0;        // synchronous as applied: 1 NORMAL, 2 FULL, 0 not yet
  int applied_ms = 0;        // group_ms as applied to the back end
  // Write groups.
  bool in_group = false;
  int depth = 0;             // nesting of StoreWriteBegin
  // How the running operation is undone when it fails.
  enum class Undo {
    kSavepoint,   // ROLLBACK TO its savepoint (the group holds earlier operations)
    kWholeGroup,  // the group's first operation: ROLLBACK of the transaction
    kNothing,     // one statement, which SQLite undoes itself when it fails
  };
  Undo op_undo = Undo::kWholeGroup;
  // Activity records of the open group not yet inserted (48 bytes each, in
  // written order): inserted in one go before the group commits, and before
  // anything reads table 21. They are part of the group: lost with it.
  std::vector<unsigned char> pending_activity;
  // A commit that failed where no caller could hear it (the timer, the end
  // of a call): its detail and text, reported by the next EngCommit or close.
  int lost_detail = 0;
  std::string lost_text;
  size_t activity_mark = 0;  // its size when the running operation began
  // Text-index work of the open group not done yet (qlwin/textindex.cc):
  // documents to (re)index (true) or to take out of the index (false), in
  // the order asked. Done in one go right before the group commits, and
  // before anything searches the index: FTS5 then writes its terms once per
  // group instead of once per savepoint (it flushes at every one). Part of
  // the group: lost with it, cut back like the activity records.
  std::vector<std::pair<uint32_t, bool>> pending_index;
  size_t index_mark = 0;     // its size when the running operation began
  // Import marks of the open group not yet written (qlwin/import_marks.cc):
  // the last one set for each file, written once right before the group
  // commits. An import sets its file's mark at every line; written each
  // time, that row would get a new version per line, which a server walks
  // through at every later write of it in the same transaction. Part of
  // the group: lost with it, and put back as they were when the running
  // operation began (op_marks) or the open unit began (unit_marks) when
  // that is undone.
  std::vector<HeldImportMark> pending_marks, op_marks, unit_marks;
  int group_writes = 0;
  int64_t group_start = 0;   // CoarseMs() when the group began
  int max_writes = 1000;
  std::atomic<int> max_ms{250};  // atomic: tests may shorten it while the timer runs
  bool per_operation = false;
  bool batch = false;         // EngBeginBatch: one transaction until EngEndBatch
  // EngBeginUnit..EngEndUnit (qlwin_import.h): the group does not commit
  // while a unit is open, and the unit's writes can be undone alone (the
  // savepoint "unit", with the sizes below as they were when it began).
  bool unit = false;
  bool unit_savepoint = false;  // false once the group was undone under the unit
  int unit_writes = 0;
  size_t unit_activity = 0;
  size_t unit_after_commit = 0;
  size_t unit_index = 0;
  std::vector<std::function<void()>> after_commit;
  // Files this process's copies created since the last commit (keys of
  // FreshFileKey, qlwin/oam_internal.h): no committed record can name them
  // yet, so they may be removed at once (qlwin/oam.cc). Forgotten at every commit.
  std::unordered_set<std::string> fresh_files;
  // The read transaction that reads share outside a write group (see
  // engine.cc): open from the first call after a commit until the next
  // write, EngCommit, close, or until it is group_ms old.
  bool in_read = false;
  int64_t read_start = 0;    // CoarseMs() when it began
  // The view mark (qlwin/read_ahead.cc): the back end's view version as read
  // last (qlwin/store_backend.h).
  int64_t data_version = -1;
  TableState tables[22];
  // A value the docnumber counter is known to have reached (it only grows,
  // so this stays true after commits; forgotten when a write rolls back).
  int64_t counter_seen = -1;
  std::set<uint32_t> my_locks;  // comments this process holds for edit
  std::string scratch;          // a record being read (swapped into its cursor)
};

// The open dataset, or null.
Engine* TheEngine();

// Guard of every public engine call: takes the engine lock, clears the last
// error, runs a commit hook that a background commit left pending, and on
// leaving commits a group that has grown too old.
class ApiCall {
 public:
  // keep_error: the call leaves the last error and errno as they were (text
  // conversions and string look-ups that run between a failure and its report).
  explicit ApiCall(bool keep_error = false);
  ~ApiCall();
  ApiCall(const ApiCall&) = delete;
  ApiCall& operator=(const ApiCall&) = delete;

 private:
  bool keep_error_;
  int saved_error_ = 0;
  int saved_errno_ = 0;
};

// The engine lock alone, for calls that only look at or set the engine's
// own state (no hooks run, no error is cleared, nothing is committed).
class EngineLock {
 public:
  EngineLock();
  ~EngineLock();
  EngineLock(const EngineLock&) = delete;
  EngineLock& operator=(const EngineLock&) = delete;
};

// -1/-112 unless a dataset is open.
int RequireOpen();

// Opens the read transaction that reads share, unless a write group or a
// read transaction is open (what every reading call does first).
void BeginReadTransaction(Engine* e);

// Stops the back end's walks that keep a statement running (before any
// write or commit, so that no read transaction outlives its use).
void ResetLiveStatements();

// Converts a path given in the internal character set to the native one.
std::string NativePath(const char* internal);

// Activity record for doc: text, version number, the opening user, now.
// Inside a write operation; held with the group until FlushActivity.
int WriteActivity(uint32_t doc, const char* text, uint16_t version);
// Rolls the open group back (a held part of it could not be done: the
// group's writes cannot be kept without it).
void StoreRollbackGroup();
// Inserts the held activity records (outside any operation, inside the open
// group). 0, or -1 after the group was rolled back: its operations cannot be
// kept without their activity. Inside an operation the records stay held
// (inserting them there would make them part of that operation's undo).
int FlushActivity();
// The inserting part of FlushActivity (records.cc). 0, or -1 at the first failure.
int InsertHeldActivity();
// Starts a write operation that writes with exactly one statement (hooks
// that never fail the operation aside): it needs no savepoint, the back end
// undoes a failed statement itself. Otherwise as StoreWriteBegin.
int StoreWriteBeginSingle();
// Keeps the document-number counter at least at doc: for a number that
// leaves the profiles table (a delete, a changed DocNumber), so that it is
// never drawn again. Numbers in use need no raise: EngNewDocNumber draws
// past the highest profile. Inside a write operation.
int RaiseCounter(uint32_t doc);
// Loads the strings of EngOpenDataset (they stay loaded after a close).
int LoadStrings(const char* stringsFile, const char* personalStrings);

// For tests: called, when set, right after EngGetComment's first read of a
// comment that it is to lock, before it asks who holds the lock; so that a
// test can let another process store the text and let go at that moment.
extern void (*g_after_comment_read)(uint32_t doc);
