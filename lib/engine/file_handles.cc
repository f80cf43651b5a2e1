// File handles shared with the engine, and the held log streams that reach
// the disk only after the engine has committed the work they report.
#include "lib/engine/file_handles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "lib/console/console.h"
#include "lib/engine/engine_error.h"
#include "lib/engine/held_logs.h"
#include "lib/engine/lost_work.h"
#include "qlwin/qlwin.h"
#include "qlwin/qlwin_move.h"
#include "lib/report/report.h"

namespace {

// Ends the run after the engine refused a file-handle exchange.
[[noreturn]] void HandleFailure(const char* what, int rc) {
  LogMsg(StdOut, "%s", what);
  ReportEngError(rc, StdOut);
  LogMsg(StdOut, "Program aborted.");
  ExitProgram(kExitDatasetClose);
}

// Logs are files opened for writing; files opened for reading stay plain.
bool IsWriteMode(const char* mode) {
  return mode != nullptr && (mode[0] == 'w' || mode[0] == 'a');
}

// Never destroyed: the engine's own exit code commits after the static
// destructors may have run, and its commit hook still walks this list.
std::vector<Stream*>& HeldLogs() {
  static auto* logs = new std::vector<Stream*>;
  return *logs;
}

// Local files to remove once the writes that replace them are committed
// (RemoveLocalFileAfterCommit). Never destroyed, like HeldLogs.
std::vector<std::string>& PendingRemovals() {
  static auto* files = new std::vector<std::string>;
  return *files;
}

// Runs of the commit hook: an EngCommit that ran it has really committed
// (inside an admin batch EngCommit returns 0 and commits nothing).
unsigned long g_commits = 0;

// The engine's commit hook: what was written so far is in the dataset now.
void ReleaseAfterCommit(void*) {
  ++g_commits;
  ReleaseHeldLogs();
  std::vector<std::string> files;
  files.swap(PendingRemovals());
  if (files.empty()) return;
  // The commit and the copies in storage that replace these files must
  // survive a power loss before the files go; when that cannot be made
  // sure, the files stay (the run's copies are in the dataset).
  int rc = EngSyncCommit();
  if (rc != kEngOk) {
    LogMsg(StdErr, "Error making the copies durable: %zu original file(s) not removed.", files.size());
    ReportEngError(rc, StdErr);
    return;
  }
  for (const std::string& f : files) RemoveFile(f.c_str());
}

// Drops the held text of every log: it reports work of a group that was
// rolled back, which the dataset does not hold.
void DiscardHeldLogs() {
  for (Stream* s : HeldLogs()) StreamDiscard(s);
}

// The engine's rollback hook: a group was undone (also one the engine's
// timer failed to commit), before anything later is committed. Its log
// lines and its removals go with it, and the run learns that work was lost.
void DiscardAfterRollback(void*) {
  DiscardHeldLogs();
  PendingRemovals().clear();
  NoteGroupUndone();
}

// Does the engine hold writes that are not committed yet? Only then can a
// log line report work that a crash would lose.
bool EngineHasPendingWrites() { return EngPendingWrites() > 0; }

// Commits the open group so that held text can follow. True when a commit
// happened or no dataset is open (the hook has released the held logs).
bool CommitForRoom() {
  int saved_errno = errno;
  unsigned long before = g_commits;
  int rc = EngCommit();
  errno = saved_errno;
  if (rc != 0) return EngGetLastError() == kEngFileNotOpen;
  return g_commits != before;
}

// The hold gate of every log: text is held only while the work it reports
// is not committed; held text past kHeldLogLimit is committed out (a run
// that writes little to the dataset may not commit before it ends, and its
// logs must not grow in memory with the documents walked).
// Never while the engine's last error is set: a failure message is logged
// between the failed call and ReportEngError, and a commit would clear the
// detail (ReportEngError makes room once it has reported it). "No dataset
// open" is no such detail: a commit then leaves it as it is.
bool MustHold(Stream* log, void*) {
  if (!EngineHasPendingWrites()) return false;
  if (StreamHeldBytes(log) < kHeldLogLimit) return true;
  int detail = EngGetLastError();
  if (detail != 0 && detail != kEngFileNotOpen) return true;
  return !CommitForRoom();
}

}  // namespace

void ReleaseHeldLogs() {
  for (Stream* s : HeldLogs()) StreamRelease(s);
}

void MakeRoomInHeldLogs() {
  for (Stream* s : HeldLogs()) {
    if (StreamHeldBytes(s) >= kHeldLogLimit) {
      if (EngineHasPendingWrites()) CommitForRoom();
      return;  // one commit releases every log
    }
  }
}

int CommitAndReleaseLogs() {
  int rc = EngCommit();
  if (rc == 0) return 0;
  // No dataset open: everything written before its close was committed by
  // that close, so the held text may follow.
  if (EngGetLastError() == kEngFileNotOpen) {
    ReleaseHeldLogs();
    return 0;
  }
  // A failed commit rolls its group back: the held lines claim work the
  // dataset does not hold, so they are dropped. (The rollback hook has done
  // so already when the engine undid a group; this also covers a commit
  // refused before it began, e.g. an injected fault.)
  NoteCommitFailure(rc);
  DiscardHeldLogs();
  return rc;
}

void InstallEngineHooks() {
  EngSetCommitHook(ReleaseAfterCommit, nullptr);
  EngSetRollbackHook(DiscardAfterRollback, nullptr);
}

void RemoveLocalFileAfterCommit(const char* native_path) {
  if (native_path == nullptr || native_path[0] == '\0') return;
  if (!EngineHasPendingWrites()) {
    RemoveFile(native_path);
    return;
  }
  InstallEngineHooks();
  PendingRemovals().emplace_back(native_path);
}

void RequestHandle() {
  int rc = EngRequestHandle();
  if (rc != 0) HandleFailure("RequestHandle() - error Requesting a file handle.", rc);
}

void ReleaseHandle() {
  int rc = EngReleaseHandle();
  if (rc != 0) {
    HandleFailure("ReleaseHandle() - error releasing a file handle back to Quillon.", rc);
  }
}

Stream* OpenLog(const char* name, const char* mode, const char* title, int how, Stream* report) {
  RequestHandle();
  Stream* file = OpenFileMsg(name, mode, title, how, report);
  if (file == nullptr) {
    ReleaseHandle();
    return nullptr;
  }
  if (IsWriteMode(mode)) {
    StreamHold(file, MustHold, nullptr);
    HeldLogs().push_back(file);
    InstallEngineHooks();
  }
  return file;
}

Stream* OpenErrorLog(const char* name, const char* mode, const char* title, int how,
                     Stream* report) {
  RequestHandle();
  Stream* file = OpenFileMsg(name, mode, title, how, report);
  if (file == nullptr) ReleaseHandle();
  return file;
}

int CloseLog(Stream* file) {
  if (file == nullptr) return 0;
  auto& logs = HeldLogs();
  auto it = std::find(logs.begin(), logs.end(), file);
  if (it != logs.end()) {
    // The log's last lines report work of the open group: commit it first
    // (a failed commit drops the lines that claim the lost work).
    CommitAndReleaseLogs();
    logs.erase(it);
  }
  int rc = CloseFile(file);
  ReleaseHandle();
  return rc;
}
