#include "addpro/add_one.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "addpro/add_fields.h"
#include "addpro/add_removals.h"
#include "addpro/add_response.h"
#include "addpro/add_state.h"
#include "lib/charset/cp1252.h"
#include "lib/console/console.h"
#include "lib/docfiles/ins_pro.h"
#include "lib/docfiles/oam.h"
#include "lib/engine/dataset.h"
#include "lib/engine/file_handles.h"
#include "lib/profile/custom_fields.h"
#include "lib/profile/dates.h"
#include "lib/replace/entry_text.h"
#include "lib/report/tally.h"
#include "qlwin/layout/profile.h"
#include "qlwin/qlwin.h"

namespace lp = layout::profile;

namespace {

// " <number>" of the /docnum number the file carries, or "".
std::string DocnumPart(uint32_t pending) {
  return pending != 0 ? " " + std::to_string(pending) : std::string();
}

void NotAdded(const char* prefix, uint32_t pending, const char* path) {
  LogMsg(g_program.err, "%sDocument%s %s not added.", prefix, DocnumPart(pending).c_str(), path);
}

// The text of a variable for the file at hand, native.
std::string VariableText(int variable, const FileVariables& v) {
  const WPSumm& s = v.summary;
  switch (variable) {
    case kVarWPName: return Cp1252ToUtf8(s.Name);
    case kVarWPType: return Cp1252ToUtf8(s.Type);
    case kVarWPSubject: return Cp1252ToUtf8(s.Subject);
    case kVarWPAuthor: return Cp1252ToUtf8(s.Auth);
    case kVarWPTypist: return Cp1252ToUtf8(s.Typist);
    case kVarWPAbstract: return Cp1252ToUtf8(s.Abstract);
    case kVarWPAbstract1: return Cp1252ToUtf8(s.Abstract1);
    case kVarWPAccount: return Cp1252ToUtf8(s.Account);
    case kVarWPKeywords: return Cp1252ToUtf8(s.Keywords);
    case kVarFileDate: return v.fileDate;
    case kVarFileName: return v.fileName;
    case kVarPathName: return v.pathName;
    default: return std::string();
  }
}

// The variables the run uses, for the file `path` (native). The summary of
// a file that is no WordPerfect document is empty (its reason is in the
// error log); a date that cannot be read is empty.
void FillVariables(const char* path, FileVariables& v) {
  const VariableUse& uses = g_addRun.uses;
  Stream* err = g_program.err;
  if (uses.summary) ReadWPSumm(path, &v.summary, err);
  if (uses.fileName) PathName(v.fileName, sizeof v.fileName, path);
  if (uses.pathName) std::snprintf(v.pathName, sizeof v.pathName, "%s", path);
  if (uses.fileDate) {
    FileInfo info;
    v.fileDate[0] = '\0';
    if (LocalFileInfo(path, &info) != kDone)
      LogMsg(err, "File Date could not be obtained.");
    else
      FormatDate(info.date, g_addRun.dateFormat, v.fileDate, sizeof v.fileDate);
  }
  if (!g_program.debug) return;
  PrintMsg("\nfile:  %s\n", path);
  PrintMsg("\nUsesWPSumm = %d  UsesFileNomen = %d  UsesPathName = %d  UsesFileDate = %d\n",
           uses.summary, uses.fileName, uses.pathName, uses.fileDate);
  if (uses.summary) {
    const WPSumm& s = v.summary;
    PrintMsg("WPSumm.Name: %s\nType: %s\nSubject: %s\nAuth: %s\nTypist: %s\nAbstract: %s\n"
             "Account: %s\nKeywords: %s\n",
             Cp1252ToUtf8(s.Name).c_str(), Cp1252ToUtf8(s.Type).c_str(),
             Cp1252ToUtf8(s.Subject).c_str(), Cp1252ToUtf8(s.Auth).c_str(),
             Cp1252ToUtf8(s.Typist).c_str(), Cp1252ToUtf8(s.Abstract).c_str(),
             Cp1252ToUtf8(s.Account).c_str(), Cp1252ToUtf8(s.Keywords).c_str());
  }
  if (uses.fileName) PrintMsg("FileName:  %s\n", v.fileName);
  if (uses.pathName) PrintMsg("PathName:  %s\n", v.pathName);
  if (uses.fileDate) PrintMsg("FileDate:  %s\n", v.fileDate);
}

// The variable fields' values for the file: upper-cased (but the name),
// internal, checked without prompting. A value that cannot be stored as
// given or fails its check refuses the file: a profile never holds a value
// other than the one the file gave, nor an invalid code.
bool TakeVariables(const char* path, char (*scratch)[kSwitchValueSize], const char* value[]) {
  if (!g_addRun.uses.any()) return true;
  for (int i = 0; i < kFieldCount; ++i) {
    const int variable = g_add.field[i].variable;
    if (variable == kNoVariable) continue;
    const std::string native = VariableText(variable, g_addRun.vars);
    bool ok = StoreFieldText(i, scratch[i], native.c_str(), g_program.err);
    if (ok && i != kFieldName)
      for (char* c = scratch[i]; *c != '\0'; ++c)
        *c = static_cast<char>(Cp1252Upper(static_cast<unsigned char>(*c)));
    if (ok) ok = CheckField(i, scratch[i], false, value[kFieldUser]);
    value[i] = scratch[i];
    if (!ok) {
      LogMsg(g_program.err, "Invalid value (%s) extracted for a ! type field from file %s",
             native.c_str(), path);
      return false;
    }
  }
  return true;
}

// A source that /del would remove must not be a file of the dataset's
// storage: it would take another document's file.
bool StorageFile(const char* source) {
  char dir[kPathSize];
  PathDir(dir, sizeof dir, source);
  return OamLocationInStorage(0, 0, dir);
}

bool AddFile(const char* path, uint32_t pending) {
  AddRun& run = g_addRun;
  Stream* err = g_program.err;
  // The path as the engine takes it (internal): one that cannot be given to
  // it as it is would name another file.
  char source[kPathSize];
  if (!StoreEntryTextMsg(source, sizeof source, path, err)) {
    NotAdded("", pending, path);
    return false;
  }
  if (g_add.del && StorageFile(source)) {
    LogMsg(err, "%s lies in the dataset's storage: /del removes no stored file.", path);
    NotAdded("", pending, path);
    return false;
  }
  FileVariables& vars = run.vars;
  vars = FileVariables{};
  FillVariables(path, vars);

  static char scratch[kFieldCount][kSwitchValueSize];
  const char* value[kFieldCount];
  for (int i = 0; i < kFieldCount; ++i) value[i] = g_add.field[i].value;
  if (!TakeVariables(path, scratch, value)) {
    NotAdded("", pending, path);
    return false;
  }
  if (g_program.debug)
    for (int i = 0; i < kFieldCount; ++i)
      PrintMsg("Enum Field %d:  %s\n", i, NativeCopy(value[i]).c_str());

  ProfileRecord p{};
  if (InitPro(p, run.control, value[kFieldUser], pending != 0 ? kInitProNoDocNumber : 0, err) !=
      kDone) {
    NotAdded("", pending, path);
    return false;
  }
  LayOverProfile(p, value, vars.fileDate);

  // Under /del the document and the record of its source's removal are
  // written in one unit; the source goes once that is committed (InsPro is
  // not asked to remove it: the record comes first).
  unsigned flags = 0;
  if (run.response != nullptr) flags |= kInsProKeepPath;
  if (g_add.del && !BeginDocumentUnit()) {
    NotAdded("", pending, path);
    return false;
  }
  if (g_program.debug) PrintMsg("Inserting profile\n");
  if (InsPro(p, source, nullptr, flags, err) != kDone) {
    if (g_add.del) EndDocumentUnit(true, nullptr);
    NotAdded("Error inserting profile.  ", pending, path);
    return false;
  }
  if (g_add.del) {
    if (!RecordRemoval(p, path)) {
      EndDocumentUnit(false, &p);
      NotAdded("", pending, path);
      return false;
    }
    EndDocumentUnit(true, nullptr);
    RemoveLocalFileAfterCommit(path);
  }
  // A write group the engine could not commit (its insert, or a later
  // write of the same group) took this document with it: the run ends
  // before anything says the document was added.
  StopIfWorkLost(err);
  const DocNumber doc = ProfileDocNumber(p);
  if (run.response != nullptr) AddResponseEntry(run.response, doc);
  LogMsg(g_program.success, "Document %lu (%s) successfully added",
         static_cast<unsigned long>(doc), path);
  if (g_program.debug) PrintMsg("\nDocument Number: %ld\n", static_cast<long>(doc));
  return true;
}

// The rule for a code field: the switch value when the switch was given or
// the profile has none.
void PutIfGivenOrEmpty(ProfileRecord& p, layout::Field f, int index, const char* value) {
  if (g_add.field[index].given || layout::TextLen(p.bytes, f) == 0)
    layout::PutText(p.bytes, f, value);
}

}  // namespace

void LayOverProfile(ProfileRecord& p, const char* const value[], const char* fileDate) {
  const AddSettings& s = g_add;
  const AddRun& run = g_addRun;
  if (run.pendingDocnum != 0) {
    SetProfileDocNumber(p, run.pendingDocnum);
    layout::PutU32(p.bytes, lp::kHomeDocNumber, run.pendingDocnum);
  }
  if (value[kFieldName][0] != '\0') layout::PutText(p.bytes, lp::kName, value[kFieldName]);
  if (s.field[kFieldAuth].given)
    layout::PutText(p.bytes, lp::kAuthor, value[kFieldAuth]);
  else if (layout::TextLen(p.bytes, lp::kAuthor) == 0)
    layout::PutText(p.bytes, lp::kAuthor, value[kFieldUser]);
  PutIfGivenOrEmpty(p, lp::kType, kFieldType, value[kFieldType]);
  for (int n = 1; n <= kCustomFieldCount; ++n) {
    const int index = kFieldCustom1 + n - 1;
    char* field = CustomFieldAddress(n, &p);
    if (s.field[index].given || field[0] == '\0')
      PackCustomValue(field, n, NativeCopy(value[index]).c_str(), nullptr, g_program.err);
  }
  PutIfGivenOrEmpty(p, lp::kApplication, kFieldApp, value[kFieldApp]);
  PutIfGivenOrEmpty(p, lp::kSecurity, kFieldSec, value[kFieldSec]);
  PutIfGivenOrEmpty(p, lp::kEnvironment, kFieldEnv, value[kFieldEnv]);
  PutIfGivenOrEmpty(p, lp::kRevisor, kFieldRev, value[kFieldRev]);
  if (layout::TextLen(p.bytes, lp::kRevisor) != 0)
    layout::PutU32(p.bytes, lp::kDateRevised, TodayDate());
  if (run.response != nullptr) {
    char file[lp::kFile.width];
    std::snprintf(file, sizeof file, "%lu.%d", static_cast<unsigned long>(ProfileDocNumber(p)),
                  layout::GetU16(p.bytes, lp::kVersionNumber));
    layout::PutText(p.bytes, lp::kFile, file);
    layout::PutText(p.bytes, lp::kLocation,
                    layout::FieldPtr(run.workstation, layout::workstation::kDirectory));
  }
  // A date that cannot be read leaves the creation date InitPro gave.
  PackedDate created = 0;
  if (s.credate && fileDate[0] != '\0' && ParseDate(&created, fileDate, run.dateFormat) == kDone)
    layout::PutU32(p.bytes, lp::kDateCreated, created);
}

void AddOne(const char* path) {
  AddRun& run = g_addRun;
  StopIfWorkLost(g_program.err);
  CheckAbort();
  const uint32_t pending = run.pendingDocnum;
  if (g_program.stat) {
    StatusMsg(0, "Processing document");
    if (pending != 0) StatusMsg(kStatusAppend, " %lu", static_cast<unsigned long>(pending));
    StatusMsg(kStatusAppend, " %s", path);
  }
  CountOutcome(AddFile(path, pending) ? Outcome::kDone : Outcome::kFailed);
  run.pendingDocnum = 0;
}
