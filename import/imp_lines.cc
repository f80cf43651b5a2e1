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

// The failure log keeps at most this much of a line longer than 4095
// characters (the rest is said in the error log).
constexpr std::size_t kLongLineKept = 16 * 1024 * 1024;

// One line of the text file as read.
struct Line {
  char text[kTextLineSize];
  TextLineInfo info;
  std::string rest;       // what followed the first 4095 characters of a longer line
  bool restCut = false;   // ... beyond kLongLineKept
};

// Reads the next line, a longer one whole (its first 4095 characters in
// text, the rest in rest). False at the end of the file.
bool ReadLine(std::FILE* f, Line* line) {
  line->rest.clear();
  line->restCut = false;
  if (ReadTextLine(f, line->text, sizeof line->text, &line->info) < 0) return false;
  if (!line->info.cut) return true;
  char piece[kTextLineSize];
  TextLineInfo info;
  do {
    if (ReadTextLine(f, piece, sizeof piece, &info) < 0) break;
    if (info.nul) line->info.nul = true;
    if (line->rest.size() < kLongLineKept)
      line->rest.append(piece, strnlen(piece, sizeof piece));
    else
      line->restCut = true;
  } while (info.cut);
  return true;
}

// The whole line into the failure log, for a later rerun.
void WriteFailure(const Line& line) {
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
int DryRunCheck(const Line& line) {
  if (PathBuffer[0] == '\0') return kDone;
  char native[kPathBufferSize * 3 + 1];
  std::snprintf(native, sizeof native, "%s", PathBuffer);
  ConvertText(kToNative, native, sizeof native);
  if (access(native, R_OK) == 0) return kDone;
  FilePrintf(g_program.err, "Cannot read the document file %s: %s\n", native, std::strerror(errno));
  FilePrintf(g_program.err, "%s\n", line.text);
  return kFailed;
}

// Stores the line's document (when built) and marks the line done, in one
// unit. *stored receives what StoreProfile did. False when the line failed.
bool StoreInUnit(bool built, ProfileRecord* profile, StoreResult* stored) {
  ImpRun& run = g_impRun;
  Stream* err = g_program.err;
  int rc = EngBeginUnit();
  if (rc != kEngOk) {
    LogMsg(err, "Error beginning the writes of line %llu.", static_cast<unsigned long long>(run.line));
    ReportEngError(rc, err);
    return false;
  }
  run.unitOpen = true;
  const DocNumber prevDoc = run.prevDoc;
  char prevKey[sizeof run.prevKey];
  std::memcpy(prevKey, run.prevKey, sizeof prevKey);
  bool ok = built;
  bool copied = false;  // a copy of the line's file is in storage
  if (built) {
    *stored = StoreProfile(profile);
    ok = stored->insert != kFailed;
    copied = ok && PathBuffer[0] != '\0' &&
             ProfileText(*profile, lp::kStatus)[0] != ProfileLetter(kStrExternal);
  }
  // Under /del the original's removal is recorded with the document, so a
  // crash between the commit and the removal cannot leave it for good.
  if (ok && !stored->undo) {
    const std::string original = OriginalToRemove(*profile);
    if (!original.empty() && RecordRemoval(run.line, original.c_str()) != kEngOk) {
      ok = false;
      stored->insert = kFailed;
      stored->undo = true;
      LogMsg(err, "Profile %lu not added.", static_cast<unsigned long>(ProfileDocNumber(*profile)));
    }
  }
  if (stored->undo) {
    // The document could not be stored whole: its writes go, and so does
    // its copy (named by nothing now); the line is marked done as failed in
    // a unit of its own.
    EngEndUnit(0);
    if (copied)
      OamDelete(0, 0, ProfileText(*profile, lp::kLocation), ProfileText(*profile, lp::kFile), err);
    run.prevDoc = prevDoc;
    std::memcpy(run.prevKey, prevKey, sizeof prevKey);
    rc = EngBeginUnit();
    if (rc != kEngOk) {
      run.unitOpen = false;
      LogMsg(err, "Error beginning the writes of line %llu.", static_cast<unsigned long long>(run.line));
      ReportEngError(rc, err);
      return false;
    }
  }
  if (MarkLineDone(run.line, !ok) != kEngOk) {
    // Without its mark the line's writes cannot stay: a resume would import
    // it again.
    EngEndUnit(0);
    run.unitOpen = false;
    run.prevDoc = prevDoc;
    std::memcpy(run.prevKey, prevKey, sizeof prevKey);
    if (ok) LogMsg(err, "Profile %lu not added.", static_cast<unsigned long>(ProfileDocNumber(*profile)));
    return false;
  }
  rc = EngEndUnit(1);
  if (rc != kEngOk) {
    // The commit at the unit's end failed: the group is lost, and so is the run.
    StopIfWorkLost(err);
    LogMsg(err, "Error committing changes to the dataset.");
    ReportEngError(rc, err);
    ExitProgram(kExitDatasetClose);
  }
  run.unitOpen = false;
  return ok;
}

void ImportLine(Line& line) {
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
                 static_cast<unsigned long>(run.line), kLongLineKept, kLongLineKept);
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
  if (ok) {
    ReportStored(profile);
    if (stored.insert == kWarning)
      FilePrintf(err, "Profile %lu was added, but a later step failed (above): the line is not written to the failure log.\n",
                 static_cast<unsigned long>(ProfileDocNumber(profile)));
  } else {
    WriteFailure(line);
  }
  bool partly = stored.insert == kWarning || stored.compoundFailed;
  CountOutcome(ok && !partly ? Outcome::kDone : Outcome::kFailed);
  if (g_program.debug) PressAKey(1);
}

}  // namespace

void ImportLines(uint64_t skip) {
  ImpRun& run = g_impRun;
  std::FILE* f = StreamFile(run.text);
  StartTally();
  static Line line;
  // The lines an earlier run did: counted, the failed ones written again.
  uint64_t failed = NextFailedLineBefore(0);
  while (run.line < skip && ReadLine(f, &line)) {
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
    if (!ReadLine(f, &line)) break;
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
