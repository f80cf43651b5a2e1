/*
 * Turns the launcher's command line into documents, file names and paths. TakeArguments fills the
 * numbers in CreRun; ReadInDoc needs them and adds the profile and the file name; MakeTitle needs
 * the profile for the current version number; GetDocPath leaves a path and an OAM request in its
 * slot. Failures in these steps end the run, so callers get no error code, except from
 * ParseArguments, which only reports.
 */
#include "crepro/cre_documents.h"

#include <cstdio>
#include <cstring>

#include "lib/console/console.h"
#include "lib/engine/dataset.h"
#include "lib/profile/profile.h"
#include "qlwin/qlwin.h"

namespace lp = layout::profile;

namespace {

// An empty word is not a number. "200" counts as a document, while "7zip" holds letters and is
// taken as the program.
bool AllDigits(const char* text) {
  if (*text == '\0') return false;
  for (const char* p = text; *p != '\0'; ++p)
    if (*p < '0' || *p > '9') return false;
  return true;
}

ArgumentCheck TakeDocument(const char* number, const char* version, GivenDocument& doc) {
  uint32_t n = 0, v = 0;
  // Both numbers are parsed before doc is written, so a malformed version leaves doc as it was.
  // The version limit keeps the cast below from wrapping: 65536 would become 0.
  if (!ParseNumber(number, UINT32_MAX, &n)) return {ArgumentError::kDocument, number};
  if (!ParseNumber(version, UINT16_MAX, &v)) return {ArgumentError::kVersion, version};
  doc.number = n;
  doc.version = static_cast<uint16_t>(v);
  return {};
}

}  // namespace

ArgumentCheck ParseArguments(int count, char** list, CreRun& run) {
  if (count < 4) return {ArgumentError::kMissing, nullptr};
  ArgumentCheck check = TakeDocument(list[1], list[2], run.first);
  if (check.error != ArgumentError::kNone) return check;
  // Index of the program word. "100 1 merge /x" has count 5 and gives 3, with 5 - 3 - 1 = 1
  // further argument; "100 1 200 2 merge" has count 6 and gives 5, with none.
  int program = 3;
  if (AllDigits(list[3])) {
    if (count < 6) return {ArgumentError::kMissing, nullptr};
    check = TakeDocument(list[3], list[4], run.second);
    if (check.error != ArgumentError::kNone) return check;
    run.hasSecond = true;
    program = 5;
  }
  run.program = list[program];
  run.extra = list + program + 1;
  run.extraCount = count - program - 1;
  return {};
}

void TakeArguments(int count, char** list, CreRun& run) {
  ArgumentCheck check = ParseArguments(count, list, run);
  switch (check.error) {
    case ArgumentError::kNone:
      return;
    case ArgumentError::kMissing:
      PrintMsg("Required argument(s) missing.\n");
      break;
    case ArgumentError::kDocument:
      PrintMsg("Invalid document number (%s).\n", check.text);
      break;
    case ArgumentError::kVersion:
      PrintMsg("Invalid version number (%s).\n", check.text);
      break;
  }
  UsageError();
}

void ReadInDoc(GivenDocument& doc) {
  std::memset(doc.profile.bytes, 0, sizeof doc.profile.bytes);
  SetProfileDocNumber(doc.profile, doc.number);
  // The buffer is key and result at once: it goes in cleared but for the document number and comes
  // back as the profile.
  int rc = EngGetEqual(kTabProfile, 1, doc.profile.bytes);
  if (rc != kEngOk) {
    PrintMsg("Error: Can't read first profile %lu.\n", static_cast<unsigned long>(doc.number));
    ReportEngError(rc, StdOut);
    ExitProgram(kExitUsage);
  }
  if (doc.version == CurrentVersion(doc.profile)) {
    layout::GetText(doc.profile.bytes, lp::kFile, doc.file, sizeof doc.file);
  } else {
    // Filled only for a version that is not the current one; otherwise the record stays untouched.
    doc.record = VersionKey(doc.number, doc.version);
    rc = EngGetEqual(kVersionTable, kVersionKeyDocVersion, doc.record.bytes);
    if (rc != kEngOk) {
      PrintMsg("Error: Can't read version %d of document %lu.\n", doc.version,
               static_cast<unsigned long>(doc.number));
      ReportEngError(rc, StdOut);
      ExitProgram(kExitUsage);
    }
    layout::GetText(doc.record.bytes, layout::version::kFile, doc.file, sizeof doc.file);
  }
  if (ProfileText(doc.profile, lp::kStatus)[0] != ProfileLetter(kStrInternal)) {
    PrintMsg("Error: Document %lu is not Internal.\n", static_cast<unsigned long>(doc.number));
    ExitProgram(kExitUsage);
  }
}

namespace {

// " ver. N" when the version or the document's current version is above 1.
void AppendVersion(std::string& title, const GivenDocument& doc) {
  if (doc.version > 1 || CurrentVersion(doc.profile) > 1)
    title += " ver. " + std::to_string(doc.version);
}

}  // namespace

std::string MakeTitle(const char* name, const GivenDocument& first, const GivenDocument* second) {
  // The name is internal already and the rest is ASCII: nothing is
  // converted a second time.
  std::string title = name;
  title += " of doc. " + std::to_string(first.number);
  AppendVersion(title, first);
  if (second != nullptr) {
    title += " and doc. " + std::to_string(second->number);
    AppendVersion(title, *second);
  }
  return title;
}

void WriteResponseFile(const char* name, DocNumber doc, bool retrieve) {
  Stream* file = OpenLog(name, "w", "Reponse", kOpenReport, StdOut);
  if (file == nullptr) return;
  FilePrintf(file, "DO %lu", static_cast<unsigned long>(doc));
  if (retrieve) FilePrintf(file, " R");
  CloseLog(file);
}

void GetDocPath(CreRun& run, int slot, DocNumber doc, uint16_t version, const char* file,
                int operation) {
  char* path = run.path[slot];
  std::memset(path, 0, kPathSize);
  int rc = EngCallOam(operation, doc, version, path, "QLCrePro", 0);
  bool fits = false;
  if (rc == kEngOk) {
    AddBackslash(path, kPathSize);
    // strcat checks no bounds, so the sum must stay below kPathSize to leave room for the NUL.
    // fits also stays false after a failed call, so both cases share one message.
    fits = std::strlen(path) + std::strlen(file) < kPathSize;
    if (fits) std::strcat(path, file);
  }
  if (!fits) {
    PrintMsg("Error calling OAM to get path for doc %lu ver %d.\n",
             static_cast<unsigned long>(doc), version);
    if (rc != kEngOk) ReportEngError(rc, StdOut);
    ExitProgram(kExitCreRefused);
  }
  // A character takes at most three bytes in the native form.
  std::string native(path, std::strlen(path));
  // A path of 10 characters gets 31 bytes, one of them for the NUL. The assignment from c_str()
  // below drops the unused rest.
  native.resize(3 * native.size() + 1);
  ConvertText(kToNative, native.data(), native.size());
  run.nativePath[slot] = native.c_str();
  // Recorded only once the path is complete: CompleteFiles skips slots whose document number is 0
  // and makes the completion call stored here.
  run.request[slot] = {doc, version,
                       operation == kOamPathGiven ? kOamCompleteGiven : kOamCompleteNew};
}
