// Writes the engine could not keep, and how the run ends after them.
#include "lib/engine/lost_work.h"

#include <string>

#include "lib/console/console.h"
#include "lib/engine/dataset.h"
#include "qlwin/qlwin.h"
#include "qlwin/qlwin_admin.h"
#include "lib/report/report.h"

namespace {

bool g_lost = false;
bool g_undo_asked = false;  // RollBackBatch is undoing a group on purpose
bool g_told = false;
bool g_close_failed = false;
// The engine's error line of the failure, taken when it was still the last error.
std::string g_report;

// "Error committing changes to the dataset." and the engine's error line,
// once per run. A failure the engine kept from a background commit is
// fetched now (EngCommit returns it).
void Tell(Stream* stream) {
  if (g_told) return;
  g_told = true;
  int rc = EngCommit();
  std::string line =
      rc != 0 && EngGetLastError() != kEngFileNotOpen ? EngErrorReport(rc) : g_report;
  LogMsg(stream, "Error committing changes to the dataset.");
  if (!line.empty()) FilePrintf(stream, "%s", line.c_str());
}

}  // namespace

void NoteGroupUndone() {
  if (g_undo_asked) return;
  g_lost = true;
  if (g_report.empty() && EngGetLastError() != 0) g_report = EngErrorReport(kEngError);
}

int RollBackBatch() {
  // The engine tells its rollback hook before EngEndBatch returns.
  g_undo_asked = true;
  int rc = EngEndBatch(0);
  g_undo_asked = false;
  return rc;
}

void NoteCommitFailure(int rc) {
  g_lost = true;
  if (g_report.empty()) g_report = EngErrorReport(rc);
}

void NoteCloseFailureReported() {
  g_close_failed = true;
  if (g_lost) g_told = true;
}

bool WorkLost() { return g_lost || g_close_failed; }

void StopIfWorkLost(Stream* stream) {
  if (!g_lost) return;
  Stream* s = stream != nullptr ? stream : StdErr;
  Tell(s);
  LogMsg(s, "Program aborted.");
  ExitProgram(kExitDatasetClose);
}

void ExitIfWorkLost() {
  if (!WorkLost()) return;
  if (g_lost) Tell(StdErr);
  ExitProgram(kExitDatasetClose);
}
