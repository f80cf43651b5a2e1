// The text-file walk of QLImpPro.
#include "import/imp_lines.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "import/imp_resume.h"
#include "import/imp_state.h"
#include "import/parse_text.h"
#include "import/pro_temp.h"
#include "import/text_line.h"
#include "lib/console/console.h"
#include "lib/docfiles/oam.h"
#include "lib/engine/dataset.h"
#include "lib/engine/dry_run.h"
#include "lib/profile/field_table.h"
#include "lib/program/program.h"
#include "lib/report/report.h"
#include "lib/report/tally.h"
#include "qlwin/qlwin.h"
#include "qlwin/qlwin_import.h"

namespace lp = layout::profile;

namespace {

// The whole line into the failure log, for a later rerun.
void WriteFailure(const WholeLine& line) {
  Stream* fail = g_impRun.fail;
  if (fail == nullptr) return;
  // Written as it is (a formatted write would cut a long line).
  StreamWrite(fail, line.text);
  StreamWrite(fail, line.rest.c_str());
  StreamWrite(fail, "\n");
}

// Splits fields 1 to the definition's highest into fields[]. 0, or the
// number of the first field that could not be split (reported).
int Split(char* work, const char* copy, char** fields) {
  ImpRun& run = g_impRun;
  char* cursor = work;
  for (int n = 1; n <= run.def.textFields; ++n) {
    if (NextField(&cursor, &fields[n - 1], run.separator, run.delimiter) != kParseDone) {
      FilePrintf(g_program.err,
                 "%s,  Invalid formatted line in Text file.  Could not parse field %d.\n", copy, n);
      return n;
    }
    if (g_program.debug) PrintMsg("     Field %d: %s\n", n - 1, fields[n - 1]);
  }
  return 0;
}

// What a dry run can tell of the copy InsPro would make: the document file
// must be there to be read. 0, or 200 after a message.
int DryRunCheck(const WholeLine& line) {
  if (PathBuffer[0] == '\0') return kDone;
  char native[kPathBufferSize * 3 + 1];
  std::snprintf(native, sizeof native, "%s", PathBuffer);
  ConvertText(kToNative, native, sizeof native);
  if (access(native, R_OK) == 0) return kDone;
  FilePrintf(g_program.err, "Cannot read the document file %s: %s\n", native, std::strerror(errno));
  FilePrintf(g_program.err, "%s\n", line.text);
  return kFailed;
}

// One line's unit: the writes of its document and its mark, committed
// together. Undoing it also gives back the compounding state the line had
// changed and the copy of its file (named by nothing once undone).
class LineUnit {
 public:
  // False (reported) when the unit cannot begin.
  bool Begin() {
    ImpRun& run = g_impRun;
    int rc = EngBeginUnit();
    if (rc != kEngOk) {
      LogMsg(g_program.err, "Error beginning the writes of line %llu.",
             static_cast<unsigned long long>(run.line));
      ReportEngError(rc, g_program.err);
      return false;
    }
    run.unitOpen = true;
    prevDoc_ = run.prevDoc;
    std::memcpy(prevKey_, run.prevKey, sizeof prevKey_);
    return true;
  }
  void CopyMade(const ProfileRecord& profile) { copy_ = &profile; }
  void Undo() {
    ImpRun& run = g_impRun;
    EngEndUnit(0);
    run.unitOpen = false;
    if (copy_ != nullptr)
      OamDelete(0, 0, ProfileText(*copy_, lp::kLocation), ProfileText(*copy_, lp::kFile), g_program.err);
    copy_ = nullptr;
    run.prevDoc = prevDoc_;
    std::memcpy(run.prevKey, prevKey_, sizeof prevKey_);
  }
  // Ends the unit, keeping its writes; a commit at its end that fails loses
  // the group, and the run stops (exit code 7).
  void End() {
    int rc = EngEndUnit(1);
    if (rc != kEngOk) {
      StopIfWorkLost(g_program.err);
      LogMsg(g_program.err, "Error committing changes to the dataset.");
      ReportEngError(rc, g_program.err);
      ExitProgram(kExitDatasetClose);
    }
    g_impRun.unitOpen = false;
  }

 private:
  DocNumber prevDoc_ = 0;
  char prevKey_[kCompoundBufferSize] = "";
  const ProfileRecord* copy_ = nullptr;
};

// Stores the line's document (when built), its /del removal and the line's
// mark in one unit. A document that cannot be stored whole is undone and its
// line fails (marked done as failed in a unit of its own). *stored receives
// what StoreProfile did. False when the line failed.
bool StoreInUnit(bool built, ProfileRecord* profile, StoreResult* stored) {
  ImpRun& run = g_impRun;
  Stream* err = g_program.err;
  LineUnit unit;
  if (!unit.Begin()) return false;
  bool ok = false;
  if (built) {
    *stored = StoreProfile(profile);
    ok = stored->insert != kFailed;
    if (ok && PathBuffer[0] != '\0' &&
        ProfileText(*profile, lp::kStatus)[0] != ProfileLetter(kStrExternal))
      unit.CopyMade(*profile);
  }
  // Under /del the original's removal is recorded with the document, so a
  // crash between the commit and the removal cannot leave it for good.
  if (ok) {
    const std::string original = OriginalToRemove(*profile);
    if (!original.empty() && RecordRemoval(run.line, original.c_str()) != kEngOk)
      stored->undo = true;
  }
  if (stored->undo) {
    if (ok) LogMsg(err, "Profile %lu not added.", static_cast<unsigned long>(ProfileDocNumber(*profile)));
    ok = false;
    stored->insert = kFailed;
    unit.Undo();
    if (!unit.Begin()) return false;
  }
  if (MarkLineDone(run.line, !ok) != kEngOk) {
    // Without its mark the line's writes cannot stay: a resume would import
    // it again.
    if (ok) LogMsg(err, "Profile %lu not added.", static_cast<unsigned long>(ProfileDocNumber(*profile)));
    unit.Undo();
    return false;
  }
  unit.End();
  return ok;
}

void ImportLine(WholeLine& line) {
  ImpRun& run = g_impRun;
  Stream* err = g_program.err;
  ++run.line;
  if (g_program.debug) PrintMsg("\n  LINE %lu from Text file: %s\n", static_cast<unsigned long>(run.line), line.text);
  static char work[kTextLineSize];
  std::memcpy(work, line.text, sizeof work);
  char* fields[kMaxTextFields] = {};
  bool built = false;
  ProfileRecord profile;
  if (line.info.cut) {
    FilePrintf(err, "Line %lu of the Text file is longer than %d characters.  Could not import it.\n",
               static_cast<unsigned long>(run.line), static_cast<int>(kTextLineChars));
    if (line.restCut)
      FilePrintf(err, "Line %lu is longer than %zu bytes: the failure log holds its first %zu.\n",
                 static_cast<unsigned long>(run.line), kTextLineChars + kLongLineKept,
                 kTextLineChars + kLongLineKept);
  } else if (line.info.nul) {
    FilePrintf(err, "Line %lu of the Text file holds a NUL byte (not a text file?).  Could not import it.\n",
               static_cast<unsigned long>(run.line));
  } else if (Split(work, line.text, fields) == 0) {
    built = BuildProfile(fields, line.text, &profile) == kDone;
  }
  StoreResult stored;
  bool ok;
  if (DryRun()) {
    ok = built && DryRunCheck(line) == kDone;
  } else {
    ok = StoreInUnit(built, &profile, &stored);
  }
  // A document stored with a step failed (its comment, its compound link)
  // is not in the failure log: a rerun of that would store it twice.
  const bool partly = ok && (stored.insert == kWarning || stored.compoundFailed);
  if (ok) {
    ReportStored(profile);
    if (partly)
      FilePrintf(err, "Profile %lu was added, but a later step failed (above): the line is not written to the failure log.\n",
                 static_cast<unsigned long>(ProfileDocNumber(profile)));
  } else {
    WriteFailure(line);
  }
  CountOutcome(ok && !partly ? Outcome::kDone : Outcome::kFailed);
  if (g_program.debug) PressAKey(1);
}

}  // namespace

void ImportLines(uint64_t skip) {
  ImpRun& run = g_impRun;
  std::FILE* f = StreamFile(run.text);
  StartTally();
  static WholeLine line;
  // The lines an earlier run did: counted, the failed ones written again.
  uint64_t failed = NextFailedLineBefore(0);
  while (run.line < skip && ReadWholeLine(f, &line)) {
    ++run.line;
    if (run.line == failed) {
      WriteFailure(line);
      CountOutcome(Outcome::kFailed);
      failed = NextFailedLineBefore(failed);
    } else {
      CountOutcome(Outcome::kPassedOver);
    }
  }
  while (true) {
    CheckAbort();
    StopIfWorkLost(g_program.err);
    if (!ReadWholeLine(f, &line)) break;
    ImportLine(line);
  }
  ForgetRemovals();
  MarkImportComplete();
}

void UndoOpenLine() {
  if (!g_impRun.unitOpen) return;
  EngEndUnit(0);
  g_impRun.unitOpen = false;
}
