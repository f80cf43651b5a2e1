// Where an import stands, as the dataset records it.
#include "import/imp_resume.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "import/imp_state.h"
#include "lib/console/console.h"
#include "lib/docfiles/oam.h"
#include "lib/engine/dataset.h"
#include "lib/engine/dry_run.h"
#include "lib/program/program.h"
#include "lib/report/report.h"
#include "qlwin/qlwin.h"
#include "qlwin/qlwin_import.h"

namespace {

// The file as the run finds it: its absolute name (symbolic links
// resolved), size and modification time. False when it has no name to
// record (realpath fails, or the name is too long).
bool Identify(const char* name, std::FILE* text, ImpSource* source) {
  char* full = realpath(name, nullptr);
  if (full == nullptr) return false;
  // A name that is too long is refused, not cut: two long names with the same beginning would
  // otherwise share one import record.
  bool fits = std::strlen(full) <= kImportFileMax;
  if (fits) std::snprintf(source->file, sizeof source->file, "%s", full);
  std::free(full);
  struct stat st;
  // The size and time come from the open stream, so they describe the file being read even if the
  // name now leads elsewhere. The empty name set on failure is what turns recording off: the other
  // functions here test it.
  if (!fits || fstat(fileno(text), &st) != 0) {
    source->file[0] = '\0';
    return false;
  }
  source->mark = ImportMark();
  source->mark.size = static_cast<uint64_t>(st.st_size);
  // Nanoseconds since the epoch: 2 s and 500 ns become 2000000500. Two changes within one second
  // can still be told apart.
  source->mark.mtime = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

// Local time to the second, for messages only; the fraction is dropped. The text is empty when the
// time cannot be converted.
std::string Time(int64_t ns) {
  time_t t = static_cast<time_t>(ns / 1000000000);
  struct tm tm;
  char out[40] = "";
  if (localtime_r(&t, &tm) != nullptr) std::strftime(out, sizeof out, "%Y-%m-%d %H:%M:%S", &tm);
  return out;
}

// The screen, and the success log, get the same line.
void Say(bool inSuccessLog, const std::string& text) {
  PrintMsg("%s\n", text.c_str());
  if (inSuccessLog) FilePrintf(g_program.success, "%s\n", text.c_str());
}

// The removals of originals that the stopped run recorded with its
// committed documents: made now (those it made already are gone), then
// forgotten.
void FinishRemovals(const char* name) {
  const ImpSource& source = g_impRun.source;
  uint64_t line = 0, after = 0, removed = 0;
  std::string path(kImportFileMax + 1, '\0');
  while (EngNextImportRemoval(source.file, after, &line, path.data(), path.size()) == kEngOk) {
    // The search goes on after this line number. It has to advance before the dry-run test, or a
    // dry run would get the same record forever.
    after = line;
    if (DryRun()) continue;
    // An original that is already gone fails the first test and is not counted, so repeating this
    // after an interruption does no harm.
    if (LocalFileInfo(path.c_str(), nullptr) == kDone && RemoveFile(path.c_str()) == 0) ++removed;
  }
  if (removed > 0)
    Say(true, "Removed " + std::to_string(removed) + " originals of documents of " + name +
                  " that the earlier run had stored.");
  if (!DryRun()) {
    // The records go only after the removals. A crash in between leaves them in place, and the
    // next resume walks the same list again.
    int rc = EngClearImportRemovals(source.file);
    if (rc == kEngOk) rc = EngCommit();
    if (rc != kEngOk) {
      LogMsg(g_program.err, "Error recording the removals of the import of %s.", name);
      ReportEngError(rc, g_program.err);
      StopIfWorkLost(g_program.err);
    }
  }
}

}  // namespace

uint64_t StartImportMark(const char* name, std::FILE* text) {
  ImpSource& source = g_impRun.source;
  const bool resume = g_imp.resume != 0;
  if (!Identify(name, text, &source)) {
    if (resume) Say(false, std::string("The import of ") + name + " cannot be recorded: it is imported from line 1.");
    return 0;
  }
  ImportMark found;
  int rc = EngGetImportMark(source.file, &found);
  const bool have = rc == kEngOk;
  // Having no record is the normal case for a new file. Any other failure ends the run, because it
  // would be unknown which lines are already done.
  if (!have && EngGetLastError() != kEngNotFound) {
    LogMsg(g_program.err, "Error reading the import record of %s.", name);
    ReportEngError(rc, g_program.err);
    ExitProgram(kExitFatal);
  }
  const bool same = have && found.size == source.mark.size && found.mtime == source.mark.mtime;
  if (resume && same) {
    source.mark = found;
    const std::string failed = std::to_string(found.failed) + " of them failed";
    if (found.complete)
      Say(true, "The import of " + std::string(name) + " was finished by an earlier run: all " +
                    std::to_string(found.lines) + " lines were done (" + failed + ").");
    else
      Say(true, "Resuming the import of " + std::string(name) + " at line " +
                    std::to_string(found.lines + 1) + ": lines 1 to " + std::to_string(found.lines) +
                    " were done by an earlier run (" + failed + ").");
    // The next line may compound with the last imported one, so its key and document have to be
    // back before line found.lines + 1 is handled.
    std::snprintf(g_impRun.prevKey, sizeof g_impRun.prevKey, "%s", found.prevKey);
    g_impRun.prevDoc = found.prevDoc;
    FinishRemovals(name);
    return found.lines;
  }
  if (resume && have && !found.complete) {
    FatalMsg(kExitResumeRefused, g_program.err,
             "%s has changed since its import stopped after line %llu: it cannot be resumed.\n"
             "   Then: %llu bytes, modified %s; now: %llu bytes, modified %s.\n"
             "   Run the import without /resume to import the file from line 1.\n",
             name, static_cast<unsigned long long>(found.lines),
             static_cast<unsigned long long>(found.size), Time(found.mtime).c_str(),
             static_cast<unsigned long long>(source.mark.size), Time(source.mark.mtime).c_str());
  }
  if (resume)
    Say(false, std::string(have ? "The file " : "No earlier import of ") + name +
                   (have ? " has changed since an earlier run imported it" : " is recorded") +
                   ": it is imported from line 1.");
  else if (same && !found.complete && found.lines > 0)
    Say(false, "An earlier import of " + std::string(name) + " stopped after line " +
                   std::to_string(found.lines) + "; /resume would go on from there.  Importing from line 1.");
  if (!DryRun()) {
    // A new import of the file: its mark starts at line 0, committed now, so
    // that a resume after a crash never skips lines of an earlier run.
    rc = EngSetImportMark(source.file, &source.mark, 0);
    // Removals recorded by an earlier run are dropped along with its mark; otherwise a later
    // resume would carry them out as if this run had stored those documents.
    if (rc == kEngOk) rc = EngClearImportRemovals(source.file);
    if (rc == kEngOk) rc = EngCommit();
    if (rc != kEngOk) {
      LogMsg(g_program.err, "Error recording the import of %s.", name);
      ReportEngError(rc, g_program.err);
      StopIfWorkLost(g_program.err);
      ExitProgram(kExitFatal);
    }
  }
  return 0;
}

uint64_t NextFailedLineBefore(uint64_t after) {
  const ImpSource& source = g_impRun.source;
  if (source.file[0] == '\0' || source.mark.failed == 0) return 0;
  uint64_t line = 0;
  return EngNextImportFailure(source.file, after, &line) == kEngOk ? line : 0;
}

// Nothing is committed here, so the mark and the line's documents stand or fall together. Without
// a recorded name it does nothing and reports success, so the import itself goes on.
int MarkLineDone(uint64_t line, bool failed) {
  ImpSource& source = g_impRun.source;
  if (source.file[0] == '\0') return kEngOk;
  ImportMark& m = source.mark;
  // Kept so that a failed write can be taken back in memory too; otherwise the next mark written
  // would count a line that was never recorded.
  ImportMark before = m;
  m.lines = line;
  if (failed) ++m.failed;
  // The caller has to update prevDoc and prevKey in g_impRun before this call, since the mark
  // stores them as a resume will need them.
  m.prevDoc = g_impRun.prevDoc;
  std::snprintf(m.prevKey, sizeof m.prevKey, "%s", g_impRun.prevKey);
  int rc = EngSetImportMark(source.file, &m, failed ? line : 0);
  if (rc != kEngOk) {
    LogMsg(g_program.err, "Error recording line %llu of the Text file as done.",
           static_cast<unsigned long long>(line));
    ReportEngError(rc, g_program.err);
    m = before;
  }
  return rc;
}

// Sets only the flag; the line counts stay as the last MarkLineDone left them. A later resume of
// the unchanged file then reports it as finished.
void MarkImportComplete() {
  ImpSource& source = g_impRun.source;
  if (source.file[0] == '\0' || DryRun()) return;
  source.mark.complete = 1;
  int rc = EngSetImportMark(source.file, &source.mark, 0);
  if (rc != kEngOk) {
    LogMsg(g_program.err, "Error recording the end of the import.");
    ReportEngError(rc, g_program.err);
  }
}

int RecordRemoval(uint64_t line, const char* path) {
  const ImpSource& source = g_impRun.source;
  if (source.file[0] == '\0') return kEngOk;
  // Stored under the line number, which is the order in which FinishRemovals walks the records
  // after a stopped run.
  int rc = EngAddImportRemoval(source.file, line, path);
  if (rc != kEngOk) {
    LogMsg(g_program.err, "Error recording the removal of %s.", path);
    ReportEngError(rc, g_program.err);
  }
  return rc;
}

void ForgetRemovals() {
  const ImpSource& source = g_impRun.source;
  if (source.file[0] == '\0' || DryRun() || !g_imp.del) return;
  // Committed first: the commit hook removes the last originals, and only
  // then do their records go.
  int rc = EngCommit();
  if (rc == kEngOk) rc = EngClearImportRemovals(source.file);
  if (rc != kEngOk) {
    LogMsg(g_program.err, "Error recording the removals of the import.");
    ReportEngError(rc, g_program.err);
    StopIfWorkLost(g_program.err);
  }
}
