// File handles shared with the engine, and the held log streams that reach
// the disk only after the engine has committed the work they report.
#include "lib/engine/file_handles.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "lib/console/console.h"
#include "lib/engine/engine_error.h"
#include "lib/engine/held_logs.h"
#include "lib/engine/qlwin.h"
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

// The engine's commit hook: what was written so far is in the dataset now.
void ReleaseAfterCommit(void*) { ReleaseHeldLogs(); }

}  // namespace

void ReleaseHeldLogs() {
  for (Stream* s : HeldLogs()) StreamRelease(s);
}

int CommitAndReleaseLogs() {
  int rc = EngCommit();
  // No dataset open: everything written before its close was committed by
  // that close, so the held text may follow.
  if (rc != 0 && EngGetLastError() == kEngFileNotOpen) {
    ReleaseHeldLogs();
    return 0;
  }
  return rc;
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
    StreamHold(file, true);
    HeldLogs().push_back(file);
    EngSetCommitHook(ReleaseAfterCommit, nullptr);
  }
  return file;
}

int CloseLog(Stream* file) {
  if (file == nullptr) return 0;
  auto& logs = HeldLogs();
  auto it = std::find(logs.begin(), logs.end(), file);
  if (it != logs.end()) {
    // The log's last lines report work of the open group: commit it first.
    // When the commit fails, that work is not in the dataset and the lines
    // that claim it are dropped.
    if (CommitAndReleaseLogs() != 0) StreamDiscard(file);
    logs.erase(it);
  }
  int rc = CloseFile(file);
  ReleaseHandle();
  return rc;
}
