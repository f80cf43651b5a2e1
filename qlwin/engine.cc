// The open dataset: opening and closing, write groups, commits, the commit
// timer and the lock that every engine call takes.
//
// Write groups: the first write operation opens a transaction of the back end
// (qlwin/store_backend.h; processes wait for each other instead of failing);
// a later operation of the group that writes more than one statement is a
// savepoint inside it. The first needs none (undoing it is undoing the
// transaction, so an operation in "operation" mode never has one), nor does
// an operation of one statement, which the back end undoes itself when it fails;
// activity records are held until the group commits (FlushActivity), so a
// profile insert or rewrite is one statement. The group commits after
// max_writes operations, on EngCommit, at close and at exit, and a timer
// thread commits it once it is max_ms old while the program does something
// else. A process killed at any instant leaves the last committed group:
// never half an operation.
//
// Reads: outside a write group the reads share one read transaction where
// the back end gains from one (SQLite: a deferred BEGIN, so that it takes its
// file lock once rather than for every statement), and what a back end reads
// ahead is dropped on the same occasions. It ends before the next write (which then begins its own
// transaction and compares the stored record there, so a change made by
// another process meanwhile is still seen), on EngCommit (the console's wait
// hook: no snapshot is held while the program waits for the user), at close,
// and once it is max_ms old (checked at every call and by the timer), so a
// long walk never keeps others' changes out of sight for longer than that.
#include "qlwin/engine.h"

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <thread>

#include "qlwin/layout/user.h"
#include "qlwin/qlwin.h"
#include "qlwin/qlwin_admin.h"
#include "qlwin/qlwin_import.h"
#include "qlwin/fault.h"
#include "qlwin/file_system_sync.h"
#include "qlwin/import_marks.h"
#include "qlwin/charset.h"
#include "qlwin/parked_connections.h"
#include "qlwin/read_ahead.h"
#include "qlwin/store.h"
#include "qlwin/storage_hooks.h"
#include "qlwin/storage_session.h"
#include "qlwin/textindex.h"

namespace {

// The engine lock: recursive (hooks may call the engine again), and
// renewable in a forked child, where a lock taken by the parent's thread
// cannot be released (a recursive mutex belongs to a thread id).
class EngineMutex {
 public:
  EngineMutex() { Init(); }
  void lock() { pthread_mutex_lock(&m_); }
  bool try_lock() { return pthread_mutex_trylock(&m_) == 0; }
  void unlock() { pthread_mutex_unlock(&m_); }
  void Init() {
    pthread_mutexattr_t a;
    pthread_mutexattr_init(&a);
    pthread_mutexattr_settype(&a, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_, &a);
    pthread_mutexattr_destroy(&a);
  }

 private:
  pthread_mutex_t m_;
};

EngineMutex g_mu;
Engine* g_engine = nullptr;
void (*g_hook)(void*) = nullptr;
void* g_hook_ctx = nullptr;
bool g_hook_pending = false;  // a background commit happened; run the hook on the program's thread
void (*g_rollback_hook)(void*) = nullptr;
void* g_rollback_ctx = nullptr;
// A group holding finished writes was undone and the program has not been
// told yet (EngSetRollbackHook). Until then EngPendingWrites() counts it, so
// that log lines about the lost writes stay held instead of going out.
bool g_rollback_pending = false;

// Commit timer.
std::mutex g_timer_mu;
std::condition_variable g_timer_cv;
bool g_timer_stop = false;
std::thread* g_timer = nullptr;
bool g_process_hooks_installed = false;

// Tells the program that a group was undone, on its own thread. Keeps the
// last error and errno: the failure that undid the group is still to be
// reported.
void RunRollbackHook() {
  g_rollback_pending = false;
  if (g_rollback_hook == nullptr) return;
  int saved = errno;
  g_rollback_hook(g_rollback_ctx);
  errno = saved;
}

// A commit hook never runs ahead of the news of an earlier lost group:
// otherwise the lines about the lost writes would go out with this commit.
void RunHook() {
  if (g_rollback_pending) RunRollbackHook();
  // Inside a unit nothing was committed: what is held stays held.
  if (g_engine != nullptr && g_engine->unit && g_engine->in_group) return;
  g_hook_pending = false;
  if (g_hook != nullptr) g_hook(g_hook_ctx);
}

// Milliseconds of the coarse monotonic clock: a few ms of resolution is
// plenty for ages of 250 ms, and it is read on every engine call.
int64_t CoarseMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Forgets the open group after its transaction was rolled back (by us or
// by the back end itself after a failure). A group with finished writes is
// lost work the program must hear of (the rollback hook).
void DropGroup(Engine* e) {
  if (e->group_writes > 0) g_rollback_pending = true;
  ViewChanged();
  e->in_group = false;
  e->group_writes = 0;
  e->after_commit.clear();
  e->pending_activity.clear();
  e->pending_index.clear();
  e->pending_marks.clear();
  e->counter_seen = -1;
  e->unit_savepoint = false;
}

// Rolls the open group back.
void RollbackGroup(Engine* e) {
  ResetLiveStatements();
  e->store->Rollback();
  DropGroup(e);
}

// Undoes the writes of the open unit alone and ends it: the group keeps
// what it held before the unit began. When the group itself was undone
// under the unit (SQLite after an I/O error) and begun again, it holds only
// the unit's writes and goes with them.
void UndoUnit(Engine* e) {
  ResetLiveStatements();
  if (e->unit_savepoint) {
    e->store->RollbackToSavepoint(StoreSavepoint::kUnit);
    ViewChanged();
    e->pending_activity.resize(e->unit_activity);
    e->pending_index.resize(e->unit_index);
    e->pending_marks = e->unit_marks;
    if (e->after_commit.size() > e->unit_after_commit)
      e->after_commit.erase(e->after_commit.begin() + static_cast<long>(e->unit_after_commit),
                            e->after_commit.end());
    e->group_writes = e->unit_writes;
    e->counter_seen = -1;
  } else if (e->in_group) {
    RollbackGroup(e);
  }
  e->unit = false;
  e->unit_savepoint = false;
}

// Ends the read transaction, if one is open; forget: also what the back
// end read ahead (the next reads see others' latest commits).
void EndRead(Engine* e, bool forget = false) {
  if (forget) e->store->EndWalks(true);
  if (!e->in_read) return;
  ResetLiveStatements();
  e->in_read = false;
  e->store->EndRead();
}

// Opens the read transaction that the reads of this and the following calls
// share, unless a write group or a read transaction is open (none when the
// back end has no use for one).
void BeginRead(Engine* e) {
  if (e->in_group || e->in_read) return;
  if (!e->store->BeginRead()) return;  // the reads then run one by one
  e->in_read = true;
  e->read_start = CoarseMs();
}

// Commits the open group. Runs the after-commit actions; the commit hook
// is the caller's business. 0 or -1.
int CommitGroup(Engine* e) {
  // Never in the middle of an operation (a hook calling EngCommit), nor of
  // a unit.
  if (!e->in_group || e->depth > 0 || e->unit) return 0;
  ResetLiveStatements();
  // The text index first: on a server its entries may wait for another
  // group that holds them, and the activity records take a lock that every
  // group needs at its commit (holding that while waiting would deadlock).
  if (FlushTextIndex() != 0) return -1;
  if (FlushImportMarks() != 0) return -1;
  if (FlushActivity() != 0) return -1;
  // An injected commit failure stands for a full disk or an I/O error at
  // the commit: the group is lost, as it would be then.
  int injected = 0;
  if (FaultCheck("CommitGroup", &injected)) {
    RollbackGroup(e);
    return injected;
  }
  // Files the group made needless (old places of moved files, files of
  // deleted profiles) are removed right after its commit. Unless every copy
  // and commit is synced as it is made (synchronous=FULL), the copies that
  // took their place are flushed before the commit that names them, and the
  // commit is made durable before the removals: a power loss must never keep
  // a removal and lose the commit that made it right, nor keep a commit
  // that names a copy whose bytes it lost.
  const bool removes = !e->after_commit.empty() && !StorageDurableFiles();
  if (removes && SyncFileSystems({StoreStorageRoot()}) != 0) {
    int saved = EngGetLastError();
    RollbackGroup(e);
    return StoreFail(saved);
  }
  const int committed = e->store->Commit();
  if (committed != 0) {
    int saved = EngGetLastError();
    // A failed commit may leave the transaction open: roll it back so that
    // the connection is usable and nothing half-done stays.
    RollbackGroup(e);
    return StoreFail(saved);
  }
  // counter_seen stays: what the group wrote is now stored for good.
  e->in_group = false;
  e->group_writes = 0;
  e->fresh_files.clear();
  std::vector<std::function<void()>> actions;
  actions.swap(e->after_commit);
  // The group is stored; when its durability cannot be made sure, its
  // needless files stay (strays, which QLAdmin check notes and clean takes).
  if (removes && MakeCommittedWorkDurable() != 0) {
    StoreClearError();
    return 0;
  }
  for (auto& fn : actions) fn();
  return 0;
}

// A group commit that nobody waits for (the timer, the end of a call):
// when it fails, the failure is kept for the next EngCommit or close, so a
// program never ends believing that the lost group was stored.
bool CommitUnheard(Engine* e) {
  if (CommitGroup(e) == 0) return true;
  if (e->lost_detail == 0) {
    char text[200];
    EngGetErrorText(text, sizeof text);
    e->lost_detail = EngGetLastError() != 0 ? EngGetLastError() : kEngOwnText;
    e->lost_text = std::string("A background commit failed; the writes since the one before are lost: ") + text;
  }
  return false;
}

// The failure kept by CommitUnheard, reported (and forgotten): -1, or 0 when none.
int ReportUnheard(Engine* e) {
  if (e->lost_detail == 0) return 0;
  int detail = e->lost_detail;
  std::string text = e->lost_text;
  e->lost_detail = 0;
  e->lost_text.clear();
  return StoreFail(detail, text);
}

bool TooOld(int64_t start, int max_ms) { return CoarseMs() - start >= max_ms; }

bool GroupTooOld(const Engine* e) {
  if (!e->in_group || e->depth > 0 || e->batch || e->unit) return false;
  return TooOld(e->group_start, e->max_ms);
}

bool ReadTooOld(const Engine* e) { return e->in_read && TooOld(e->read_start, e->max_ms); }

void TimerLoop() {
  // Signals go to the program's own thread, where its waits notice them: a
  // close signal taken here would not wake the program's blocking calls.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  for (;;) {
    {
      std::unique_lock<std::mutex> lk(g_timer_mu);
      g_timer_cv.wait_for(lk, std::chrono::milliseconds(50), [] { return g_timer_stop; });
      if (g_timer_stop) return;
    }
    // Never block on the engine lock: the program may be in a long call.
    if (!g_mu.try_lock()) continue;
    if (g_engine != nullptr && GroupTooOld(g_engine)) {
      if (CommitUnheard(g_engine)) g_hook_pending = true;
    } else if (g_engine != nullptr && ReadTooOld(g_engine)) {
      EndRead(g_engine, true);
    }
    g_mu.unlock();
  }
}

void StopTimer() {
  if (g_timer == nullptr) return;
  {
    std::lock_guard<std::mutex> lk(g_timer_mu);
    g_timer_stop = true;
  }
  g_timer_cv.notify_all();
  g_timer->join();
  delete g_timer;
  g_timer = nullptr;
  g_timer_stop = false;
}

void StartTimer() {
  if (g_timer != nullptr) return;
  g_timer_stop = false;
  g_timer = new std::thread(TimerLoop);
}

int CloseEngine(bool run_hook, bool park = false);

// At exit every open group is committed and the dataset closed.
void AtExit() {
  {
    std::lock_guard<EngineMutex> lk(g_mu);
    if (g_engine != nullptr) CloseEngine(true);
    CloseParkedConnections();
  }
  StopTimer();
}

// fork(): the child must not use the parent's connection or timer. It starts
// without a dataset (the parent's stays the parent's) and may open its own.
// The timer thread is stopped across the fork and started again in the
// parent: a thread that is inside the allocator at the moment of the fork
// leaves its lock held in the child (the sanitizers' allocator is not
// fork-safe), and the child's first allocation would wait for ever.
bool g_timer_was_running = false;

void ForkPrepare() {
  g_timer_was_running = g_timer != nullptr;
  StopTimer();
  g_mu.lock();
  // No SQLite connection may cross a fork, not even a parked one.
  CloseParkedConnections();
  g_timer_mu.lock();
}
void ForkParent() {
  g_timer_mu.unlock();
  g_mu.unlock();
  if (g_timer_was_running) StartTimer();
}
// The parent's engine and timer as the child inherited them: kept, never
// used or freed (closing the parent's connection here could harm the parent).
// volatile: nothing reads them, and an optimised build would drop the stores,
// which leaves the leak check at the child's exit reporting the two blocks.
Engine* volatile g_parents_engine = nullptr;
std::thread* volatile g_parents_timer = nullptr;

void ForkChild() {
  new (&g_timer_mu) std::mutex();
  new (&g_timer_cv) std::condition_variable();
  g_mu.Init();
  if (g_engine != nullptr) g_parents_engine = g_engine;
  if (g_timer != nullptr) g_parents_timer = g_timer;
  g_engine = nullptr;
  g_timer = nullptr;
  g_timer_stop = false;
  g_hook_pending = false;
  g_rollback_pending = false;
}

void InstallProcessHooks() {
  if (g_process_hooks_installed) return;
  g_process_hooks_installed = true;
  std::atexit(AtExit);
  pthread_atfork(ForkPrepare, ForkParent, ForkChild);
}

int ApplySettings(Engine* e) {
  e->per_operation = StoreSetting("commit", "group") == "operation";
  e->max_writes = std::atoi(StoreSetting("group_writes", "1000").c_str());
  if (e->max_writes < 1) e->max_writes = 1000;
  e->max_ms = std::atoi(StoreSetting("group_ms", "250").c_str());
  if (e->max_ms < 1) e->max_ms = 250;
  StoreSettings settings;
  settings.synchronous_full = StoreSetting("synchronous", "NORMAL") == "FULL";
  settings.group_ms = e->max_ms;
  // A kept connection has them applied already, as a rule (it opens often).
  const int level = settings.synchronous_full ? 2 : 1;
  if (e->sync_level == level && e->applied_ms == e->max_ms) return 0;
  EndRead(e);  // the level may not change inside a transaction
  if (e->store->Apply(settings) != 0) return -1;
  e->sync_level = level;
  e->applied_ms = e->max_ms;
  return 0;
}

// park: keep the connection ready for the next open of the same dataset
// when the close succeeded (qlwin/parked_connections.h).
int CloseEngine(bool run_hook, bool park) {
  Engine* e = g_engine;
  EndRead(e, true);
  ViewChanged();
  // An operation interrupted by exit() is undone, never committed half.
  if (e->depth > 0) {
    if (e->op_undo == Engine::Undo::kSavepoint) {
      e->store->RollbackToSavepoint(StoreSavepoint::kOperation);
      e->pending_activity.resize(e->activity_mark);
      e->pending_index.resize(e->index_mark);
      e->pending_marks = e->op_marks;
    } else {
      // Without a savepoint the operation goes with its group, as if the
      // process had been killed.
      RollbackGroup(e);
    }
    e->depth = 0;
  }
  // A unit or a batch that was not ended is not wanted.
  if (e->unit) UndoUnit(e);
  if (e->batch && e->in_group) RollbackGroup(e);
  e->batch = false;
  int rc = CommitGroup(e);
  if (rc == 0) rc = ReportUnheard(e);
  // Give back the comment edit locks this process still holds.
  if (!e->my_locks.empty()) {
    if (StoreWriteBegin() == 0) {
      e->store->ReleaseCommentLocks(e->my_locks);
      StoreWriteEnd(0);
      if (CommitGroup(e) != 0 && rc == 0) rc = -1;
    }
    e->my_locks.clear();
  }
  StorageOnClose();
  ResetLiveStatements();
  e->store->Closing();
  if (!(park && rc == 0 && ParkConnection(e))) CloseConnection(e);
  g_engine = nullptr;
  if (run_hook) RunHook();
  return rc;
}

}  // namespace

Engine* TheEngine() { return g_engine; }

void BeginReadTransaction(Engine* e) { BeginRead(e); }

EngineLock::EngineLock() { g_mu.lock(); }
EngineLock::~EngineLock() { g_mu.unlock(); }

ApiCall::ApiCall(bool keep_error) : keep_error_(keep_error) {
  g_mu.lock();
  if (keep_error_) {
    saved_error_ = EngGetLastError();
    saved_errno_ = errno;
  } else {
    StoreClearError();
  }
  // First of all: a group the timer could not commit is gone (its lines
  // are dropped before this call can commit and release anything).
  if (g_rollback_pending) RunRollbackHook();
  if (g_hook_pending) RunHook();
  // Calls that keep the last error read nothing from the dataset.
  if (g_engine != nullptr && !keep_error_) BeginRead(g_engine);
}

ApiCall::~ApiCall() {
  Engine* e = g_engine;
  if (e != nullptr && (GroupTooOld(e) || ReadTooOld(e))) {
    int saved = EngGetLastError();
    int saved_errno = errno;
    if (e->in_group) {
      if (CommitUnheard(e)) RunHook();
    } else {
      EndRead(e);
    }
    StoreFail(saved);
    errno = saved_errno;
  }
  // A group this call undid (a failed commit, an operation whose failure
  // took the group with it) is told before the call returns.
  if (g_rollback_pending) RunRollbackHook();
  // A call that keeps the last error and did not fail itself leaves errno too.
  if (keep_error_ && EngGetLastError() == saved_error_) errno = saved_errno_;
  g_mu.unlock();
}

int RequireOpen() { return g_engine != nullptr ? 0 : StoreFail(kEngFileNotOpen); }

bool StoreIsOpen() { return g_engine != nullptr; }
StoreBackend* TheStore() { return g_engine != nullptr ? g_engine->store.get() : nullptr; }

const std::string& StoreDatasetDir() {
  static const std::string kNone;
  return g_engine != nullptr ? g_engine->dir : kNone;
}

const std::string& StoreUser() {
  static const std::string kNone;
  return g_engine != nullptr ? g_engine->user : kNone;
}

std::string StoreSetting(const std::string& name, const std::string& dflt) {
  if (g_engine == nullptr) return dflt;
  Sql s("SELECT value FROM settings WHERE name = ?1");
  s.BindText(1, name);
  return s.Step("settings") == kStoreRow ? s.Text(0) : dflt;
}

std::string StoreStorageRoot() {
  std::string root = StoreSetting("storage_root", "storage");
  if (!root.empty() && root[0] == '/') return root;
  std::string dir = StoreDatasetDir();
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir + root;
}

Sql::Sql(std::string_view text)
    : s_(g_engine != nullptr ? g_engine->store->Statement(text) : nullptr) {}

int Sql::Step(const char* where) {
  if (s_ == nullptr) return EngGetLastError() != 0 ? -1 : StoreFail(kEngFileNotOpen);
  int r = s_->Step(where);
  return r;
}

int Sql::Send(const char* where) {
  if (s_ == nullptr) return EngGetLastError() != 0 ? -1 : StoreFail(kEngFileNotOpen);
  return s_->Send(where);
}

void ResetLiveStatements() {
  if (g_engine != nullptr) g_engine->store->EndWalks(false);
}

namespace {

int WriteBegin(bool single) {
  Engine* e = g_engine;
  if (e == nullptr) return StoreFail(kEngFileNotOpen);
  if (e->depth > 0) {
    ++e->depth;
    return 0;
  }
  // The write's transaction sees the latest data, not the read snapshot.
  EndRead(e);
  ResetLiveStatements();
  if (!e->in_group) {
    if (e->store->BeginWrite() != 0) return -1;
    e->in_group = true;
    e->group_writes = 0;
    e->group_start = CoarseMs();
    e->op_undo = Engine::Undo::kWholeGroup;  // nothing else in the group yet
  } else if (single) {
    e->op_undo = Engine::Undo::kNothing;
  } else {
    if (e->store->Savepoint(StoreSavepoint::kOperation) != 0) return -1;
    e->op_undo = Engine::Undo::kSavepoint;
  }
  e->activity_mark = e->pending_activity.size();
  e->index_mark = e->pending_index.size();
  e->op_marks = e->pending_marks;
  e->depth = 1;
  return 0;
}

}  // namespace

void StoreRollbackGroup() {
  if (g_engine != nullptr && g_engine->in_group) RollbackGroup(g_engine);
}

int FlushActivity() {
  Engine* e = g_engine;
  if (e == nullptr || e->pending_activity.empty() || e->depth > 0) return 0;
  if (InsertHeldActivity() == 0) return 0;
  int saved = EngGetLastError();
  RollbackGroup(e);
  return StoreFail(saved);
}

int StoreWriteBegin() { return WriteBegin(false); }
int StoreWriteBeginSingle() { return WriteBegin(true); }

int StoreWriteEnd(int rc) {
  Engine* e = g_engine;
  if (e == nullptr || e->depth == 0) return rc;
  if (--e->depth > 0) return rc;
  ResetLiveStatements();
  bool savepoint = e->op_undo == Engine::Undo::kSavepoint;
  if (rc == 0) {
    if (savepoint && e->store->ReleaseSavepoint(StoreSavepoint::kOperation) != 0) {
      rc = -1;
      e->store->RollbackToSavepoint(StoreSavepoint::kOperation);
      ViewChanged();
      e->pending_activity.resize(e->activity_mark);
      e->pending_index.resize(e->index_mark);
      e->pending_marks = e->op_marks;
      e->counter_seen = -1;
    } else {
      ++e->group_writes;
    }
  } else {
    int saved = EngGetLastError();
    if (savepoint) {
      e->store->RollbackToSavepoint(StoreSavepoint::kOperation);
      ViewChanged();
    }
    if (e->op_undo == Engine::Undo::kWholeGroup) {
      RollbackGroup(e);
    } else {
      e->pending_activity.resize(e->activity_mark);
      e->pending_index.resize(e->index_mark);
      e->pending_marks = e->op_marks;
      e->counter_seen = -1;
    }
    StoreFail(saved);
  }
  // After a failure the back end may have undone the whole transaction (an
  // I/O error, a lost connection): the group's earlier operations are gone
  // too, which the caller must hear.
  if (e->in_group && !e->store->InTransaction()) {
    DropGroup(e);
    if (rc == 0)
      rc = StoreFail(kEngOwnText, "The dataset undid the open write group after an error; "
                                  "its writes since the last commit are lost.");
  }
  if (!e->in_group) return rc;
  if (!e->batch && !e->unit && (e->per_operation || e->group_writes >= e->max_writes)) {
    int saved = EngGetLastError();
    int c = CommitGroup(e);
    if (c != 0 && rc == 0) return c;
    if (c == 0) RunHook();
    if (rc != 0) StoreFail(saved);
  }
  return rc;
}

void StoreAfterCommit(std::function<void()> fn) {
  Engine* e = g_engine;
  if (e == nullptr || !e->in_group) {
    // What made the files needless is committed, but maybe not yet on
    // disk: made durable first, or the files stay (strays).
    if (e == nullptr || MakeCommittedWorkDurable() == 0) fn();
    else StoreClearError();
    return;
  }
  e->after_commit.push_back(std::move(fn));
}

// ---------------------------------------------------------------- public

int EngOpenDataset(const char* dataPath, const char* stringsFile, const char* personalStrings,
                   const char* user) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngOpenDataset", &frc)) return frc;
  if (g_engine != nullptr)
    return StoreFail(kEngOwnText, "A dataset is already open (" + g_engine->dir +
                                      "); close it before opening another.");
  if (dataPath == nullptr || *dataPath == '\0') return StoreFail(kEngFileMissing);
  std::string dir = NativePath(dataPath);
  std::string slashed = dir + (dir.back() == '/' ? "" : "/");
  if (DatasetKind(slashed) == StoreKind::kNone) return StoreFail(kEngFileMissing);
  std::string strings = NativePath(stringsFile);
  std::string personal = NativePath(personalStrings);
  int lr = LoadStrings(strings.c_str(), personal.c_str());
  if (lr != 0) return lr;

  InstallProcessHooks();
  // The connection this process kept at the last close of this dataset, or
  // a new one.
  const std::string dataset_file = DatasetFileName(slashed);
  Engine* e = TakeParkedConnection(dir, dataset_file);
  const bool reused = e != nullptr;
  auto fail = [&](int r) {
    CloseConnection(e);
    g_engine = nullptr;
    return r;
  };
  if (!reused) {
    e = new Engine;
    e->dir = dir;
    if (OpenStoreBackend(slashed, &e->store) != 0) return fail(-1);
    NoteConnectionFile(e, dataset_file);
  }
  g_engine = e;
  // The reads of the open (format mark, settings, user) share one read
  // transaction, as the reads of any call do.
  BeginRead(e);
  // A dataset is recognised by its format mark.
  {
    Sql s("SELECT value FROM meta WHERE name = 'format'");
    int r = s.Step("open");
    if (r < 0) return fail(-1);
    if (r != kStoreRow) return fail(StoreFail(kEngOwnText, dataset_file + " is not a Quillon dataset."));
  }
  // A kept connection's dataset was brought up to date at its first open.
  // The upgrade takes the write lock, which a read transaction may not hold.
  if (!reused) {
    EndRead(e);
    if (e->store->Upgrade() != 0) return fail(-1);
    BeginRead(e);
  }
  if (ApplySettings(e) != 0) return fail(-1);

  if (user != nullptr && *user != '\0') {
    unsigned char rec[layout::user::kSize] = {};
    char code[9] = {};
    std::strncpy(code, user, 8);
    EngNormalizeKey(code);
    layout::PutText(rec, layout::user::kCode, code);
    if (StoreGet(kTabUser, 1, rec, rec) != 0) return fail(StoreFail(kEngNotFound));
    e->user = code;
  }
  if (reused) {
    // The schema is this connection's already; what the storage code reads
    // once per open is read again.
    StorageSessionSettingsChanged();
  } else {
    int hr = StorageOnOpen();
    if (hr != 0) return fail(hr < 0 && EngGetLastError() == 0 ? StoreFail(hr) : -1);
  }
  StartTimer();
  ViewChanged();
  return 0;
}

int EngCloseDataset() {
  ApiCall call;
  int frc;
  if (FaultCheck("EngCloseDataset", &frc)) return frc;
  if (g_engine == nullptr) return StoreFail(kEngFileNotOpen);
  return CloseEngine(true, true);
}

int EngShutdown(int how) {
  (void)how;
  int rc = 0;
  {
    ApiCall call;
    int frc;
    if (FaultCheck("EngShutdown", &frc)) return frc;
    if (g_engine != nullptr) rc = CloseEngine(true);
    CloseParkedConnections();
  }
  StopTimer();
  return rc;
}

int EngCommit() {
  ApiCall call;
  int frc;
  if (FaultCheck("EngCommit", &frc)) return frc;
  if (g_engine == nullptr) {
    RunHook();
    return StoreFail(kEngFileNotOpen);
  }
  // The batch commits as a whole in EngEndBatch, the unit's group after it.
  if (g_engine->batch || g_engine->unit) return 0;
  EndRead(g_engine);  // before a wait for the user: no snapshot stays held
  int rc = CommitGroup(g_engine);
  if (rc != 0) return rc;
  RunHook();
  return ReportUnheard(g_engine);
}

int EngPendingWrites() {
  std::lock_guard<EngineMutex> lk(g_mu);
  const Engine* e = g_engine;
  if (e == nullptr || !e->in_group) return g_rollback_pending ? 1 : 0;
  // A group counts its writes; one that is open holds at least one.
  return e->group_writes > 0 ? e->group_writes : 1;
}

int EngBeginBatch() {
  ApiCall call;
  int frc;
  if (FaultCheck("EngBeginBatch", &frc)) return frc;
  if (RequireOpen() != 0) return -1;
  if (g_engine->batch || g_engine->unit) return StoreFail(kEngInvalidParam);
  if (CommitGroup(g_engine) != 0) return -1;
  RunHook();
  g_engine->batch = true;
  return 0;
}

int EngEndBatch(int commit) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngEndBatch", &frc)) return frc;
  if (RequireOpen() != 0) return -1;
  Engine* e = g_engine;
  if (!e->batch) return StoreFail(kEngInvalidParam);
  e->batch = false;
  if (commit) {
    if (CommitGroup(e) != 0) return -1;
  } else if (e->in_group) {
    RollbackGroup(e);
  }
  RunHook();
  return 0;
}

int EngBeginUnit() {
  ApiCall call;
  int frc;
  if (FaultCheck("EngBeginUnit", &frc)) return frc;
  if (RequireOpen() != 0) return -1;
  Engine* e = g_engine;
  if (e->unit || e->batch || e->depth > 0) return StoreFail(kEngInvalidParam);
  // The unit's savepoint lives in the write group: open it now.
  EndRead(e);
  ResetLiveStatements();
  bool opened = false;
  if (!e->in_group) {
    if (e->store->BeginWrite() != 0) return -1;
    e->in_group = true;
    e->group_writes = 0;
    e->group_start = CoarseMs();
    opened = true;
  }
  if (e->store->Savepoint(StoreSavepoint::kUnit) != 0) {
    int saved = EngGetLastError();
    if (opened) RollbackGroup(e);
    return StoreFail(saved);
  }
  e->unit = true;
  e->unit_savepoint = true;
  e->unit_writes = e->group_writes;
  e->unit_activity = e->pending_activity.size();
  e->unit_index = e->pending_index.size();
  e->unit_marks = e->pending_marks;
  e->unit_after_commit = e->after_commit.size();
  return 0;
}

int EngEndUnit(int keep) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngEndUnit", &frc)) return frc;
  if (RequireOpen() != 0) return -1;
  Engine* e = g_engine;
  if (!e->unit) return StoreFail(kEngInvalidParam);
  if (!keep) {
    UndoUnit(e);
    return 0;
  }
  if (e->unit_savepoint) {
    ResetLiveStatements();
    if (e->store->ReleaseSavepoint(StoreSavepoint::kUnit) != 0) {
      int saved = EngGetLastError();
      UndoUnit(e);
      return StoreFail(saved);
    }
  }
  e->unit = false;
  e->unit_savepoint = false;
  // What the unit held back: a group that is full (or every operation's
  // commit) commits now; one that is old commits as this call ends.
  if (e->in_group && (e->per_operation || e->group_writes >= e->max_writes)) {
    if (CommitGroup(e) != 0) return -1;
    RunHook();
  }
  return 0;
}

void EngFaultReset() { FaultReset(); }

std::string NativePath(const char* internal) {
  if (internal == nullptr) return std::string();
  std::string s(internal);
  std::string buf(s.size() * 3 + 1, '\0');
  std::memcpy(buf.data(), s.data(), s.size());
  ConvertInPlace(2, buf.data(), buf.size());
  return std::string(buf.c_str());
}

void EngSetCommitHook(void (*hook)(void* ctx), void* ctx) {
  std::lock_guard<EngineMutex> lk(g_mu);
  g_hook = hook;
  g_hook_ctx = ctx;
}

void EngSetRollbackHook(void (*hook)(void* ctx), void* ctx) {
  std::lock_guard<EngineMutex> lk(g_mu);
  g_rollback_hook = hook;
  g_rollback_ctx = ctx;
}

int EngGetSetting(const char* name, char* out, size_t size) {
  ApiCall call;
  if (RequireOpen() != 0) return -1;
  static const char* const kNames[][2] = {
      {"storage_root", "storage"},
      {"location_rule", "{type}/{docnum/1000}"},
      {"file_rule", "{docnum:08}.{version:03}"},
      {"commit", "group"},         {"synchronous", "NORMAL"}, {"group_writes", "1000"},
      {"group_ms", "250"}};
  for (const auto& n : kNames) {
    if (name != nullptr && std::strcmp(name, n[0]) == 0) {
      std::string v = StoreSetting(n[0], n[1]);
      if (out != nullptr && size > 0) {
        size_t len = v.size() < size - 1 ? v.size() : size - 1;
        std::memcpy(out, v.data(), len);
        out[len] = '\0';
      }
      return 0;
    }
  }
  return StoreFail(kEngInvalidParam);
}

int EngSetSetting(const char* name, const char* value) {
  ApiCall call;
  if (RequireOpen() != 0) return -1;
  if (name == nullptr || value == nullptr) return StoreFail(kEngInvalidParam);
  std::string n(name), v(value);
  bool ok = false;
  if (n == "storage_root" || n == "location_rule" || n == "file_rule") {
    ok = n != "storage_root" || !v.empty();
  } else if (n == "commit") {
    ok = v == "group" || v == "operation";
  } else if (n == "synchronous") {
    ok = v == "NORMAL" || v == "FULL";
  } else if (n == "group_writes" || n == "group_ms") {
    char* end = nullptr;
    long x = std::strtol(v.c_str(), &end, 10);
    long max = n == "group_writes" ? 100000 : 3600000;
    ok = !v.empty() && *end == '\0' && x >= 1 && x <= max;
  }
  if (!ok) return StoreFail(kEngInvalidParam);
  std::string why;
  if (!StorageCheckSetting(n, v, &why)) return StoreFail(kEngInvalidParam, why);
  if (StoreWriteBeginSingle() != 0) return -1;  // one INSERT ... ON CONFLICT
  int rc;
  {
    Sql s("INSERT INTO settings(name, value) VALUES (?1, ?2) "
          "ON CONFLICT(name) DO UPDATE SET value = excluded.value");
    s.BindText(1, n);
    s.BindText(2, v);
    rc = s.Run("settings");
  }
  int r = StoreWriteEnd(rc);
  // Whatever the storage code read meanwhile (a hook of the write) is read again.
  StorageSessionSettingsChanged();
  if (r != 0) return r;
  // The durability settings apply from the next group on.
  if (CommitGroup(g_engine) != 0) return -1;
  RunHook();
  return ApplySettings(g_engine);
}
