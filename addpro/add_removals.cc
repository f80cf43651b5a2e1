// The sources QLAddPro /del removes, recorded with their documents.
#include "addpro/add_removals.h"

#include <fnmatch.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "lib/console/console.h"
#include "lib/console/exit_codes.h"
#include "lib/docfiles/oam.h"
#include "lib/engine/dataset.h"
#include "lib/program/program.h"
#include "lib/report/report.h"
#include "qlwin/layout/profile.h"
#include "qlwin/qlwin.h"
#include "qlwin/qlwin_import.h"

namespace lp = layout::profile;

namespace {

// The records are kept with the import's removal records, under a key no
// text file's name can be (those are absolute paths); the document number
// takes the place of the line.
constexpr const char* kRemovalKey = "QLAddPro /del";

// True when the source at `path` is still the file document `doc` holds:
// the document is there and its stored copy has the source's size and
// modification time (a copy keeps them). A file put at the same path since
// (a scanner that reuses its names) stays.
bool StillTheStoredFile(uint64_t doc, const char* path) {
  FileInfo source, stored;
  if (LocalFileInfo(path, &source) != kDone || source.kind != kFileKindRegular) return false;
  ProfileRecord p{};
  if (ReadProfile(static_cast<uint32_t>(doc), p.bytes, nullptr) != kDone) return false;
  if (OamFileInfo(0, 0, ProfileText(p, lp::kLocation), ProfileText(p, lp::kFile), &stored,
                  g_program.err) != kDone)
    return false;
  return stored.size == source.size && stored.date == source.date && stored.hour == source.hour &&
         stored.minute == source.minute && stored.second == source.second;
}

// The sources FinishEarlierRemovals removed (at most the few groups a
// crash cut short).
std::vector<std::string>& Finished() {
  static std::vector<std::string> paths;
  return paths;
}

// A commit that failed (rc not 0) ENDS THE RUN (exit code 7).
void StopIfCommitFailed(int rc) {
  if (rc == kEngOk) return;
  StopIfWorkLost(g_program.err);
  LogMsg(g_program.err, "Error committing changes to the dataset.");
  ReportEngError(rc, g_program.err);
  ExitProgram(kExitDatasetClose);
}

void Commit() { StopIfCommitFailed(EngCommit()); }

void Forget(const char* what) {
  int rc = EngClearImportRemovals(kRemovalKey);
  if (rc != kEngOk) {
    // Records left behind are checked again by the next run: harmless.
    LogMsg(g_program.err, "Error forgetting the removals %s.", what);
    ReportEngError(rc, g_program.err);
    return;
  }
  Commit();
}

}  // namespace

void FinishEarlierRemovals() {
  uint64_t doc = 0, after = 0, removed = 0, found = 0;
  std::string path(kImportFileMax + 1, '\0');
  int rc;
  while ((rc = EngNextImportRemoval(kRemovalKey, after, &doc, path.data(), path.size())) == kEngOk) {
    after = doc;
    ++found;
    if (StillTheStoredFile(doc, path.c_str()) && RemoveFile(path.c_str()) == 0) {
      ++removed;
      Finished().emplace_back(path.c_str());
      LogMsg(g_program.success,
             "Document %lu (%s) was added by an earlier run: its source is removed now",
             static_cast<unsigned long>(doc), path.c_str());
    }
  }
  if (EngGetLastError() != kEngNoNext) {
    LogMsg(g_program.err, "Error reading the removals an earlier run recorded.");
    ReportEngError(rc, g_program.err);
    ExitProgram(kExitFatal);
  }
  if (removed > 0) {
    const std::string text = "Removed " + std::to_string(removed) +
                             " source file(s) whose documents an earlier run had added.";
    PrintMsg("%s\n", text.c_str());
    FilePrintf(g_program.success, "%s\n", text.c_str());
  }
  if (found > 0) Forget("an earlier run recorded");
}

bool BeginDocumentUnit() {
  int rc = EngBeginUnit();
  if (rc == kEngOk) return true;
  LogMsg(g_program.err, "Error beginning the writes of a document.");
  ReportEngError(rc, g_program.err);
  return false;
}

bool RecordRemoval(const ProfileRecord& p, const char* source) {
  int rc = EngAddImportRemoval(kRemovalKey, ProfileDocNumber(p), source);
  if (rc == kEngOk) return true;
  LogMsg(g_program.err, "Error recording the removal of %s.", source);
  ReportEngError(rc, g_program.err);
  return false;
}

void EndDocumentUnit(bool keep, const ProfileRecord* undoneCopy) {
  if (!keep) {
    int rc = EngEndUnit(0);
    if (rc != kEngOk) {
      // The unit stays open and is undone at the close: nothing more is
      // written.
      LogMsg(g_program.err, "Error undoing the writes of a document.");
      ReportEngError(rc, g_program.err);
      ExitProgram(kExitDatasetClose);
    }
    if (undoneCopy != nullptr)
      OamDelete(0, 0, ProfileText(*undoneCopy, lp::kLocation), ProfileText(*undoneCopy, lp::kFile),
                g_program.err);
    return;
  }
  StopIfCommitFailed(EngEndUnit(1));
}

void ForgetRemovals() {
  // Committed first: the commit removes the last sources, and only then do
  // their records go.
  Commit();
  Forget("of this run");
}

bool FinishedByEarlierRun(const char* pattern) {
  if (Finished().empty() || pattern == nullptr || pattern[0] == '\0') return false;
  // The removed paths are absolute: so is the pattern (a relative one from
  // the working directory).
  std::string full = pattern;
  if (full[0] != '/') {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr) return false;
    full = std::string(cwd) + "/" + full;
  }
  for (const std::string& path : Finished())
    if (fnmatch(full.c_str(), path.c_str(), FNM_PATHNAME | FNM_PERIOD) == 0) return true;
  return false;
}
