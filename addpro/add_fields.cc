/*
 * Turns the text given for a profile field into a stored value and decides whether that value may
 * be used. StoreFieldText brings native text into internal form within the field's width, and
 * CheckField then picks the check by the field's index. At start-up an empty value can be asked
 * for at the console; for each file's variables the same checks run without questions. Text has to
 * pass StoreFieldText first, because the checks work on internal values. The workstation record
 * and the retrieve application's code stay in g_addRun for later steps.
 */
#include "addpro/add_fields.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "lib/charset/cp1252.h"
#include "lib/console/console.h"
#include "lib/engine/dataset.h"
#include "lib/profile/custom_fields.h"
#include "lib/profile/validate.h"
#include "lib/replace/entry_text.h"
#include "qlwin/layout/application.h"
#include "qlwin/layout/profile.h"
#include "qlwin/qlwin.h"

namespace lp = layout::profile;

namespace {

constexpr int kStrRetrieveFlag = 3692;  // the application that retrieves

// The position is the variable's number: FindVariable returns it and add_one.cc switches on the
// kVar constants, so this order and the constants have to change together.
const char* const kVariableNames[kVarCount] = {
    "!WPNAME",     "!WPTYPE",    "!WPSUBJECT", "!WPAUTHOR",   "!WPTYPIST",   "!WPABSTRACT",
    "!WPABSTRACT1", "!WPACCOUNT", "!WPKEYWORDS", "!FILEDATE", "!FILENAME", "!PATHNAME"};

using CodeCheck = int (*)(const char* code, Stream* err);

// The code fields checked against a table, with their labels and messages.
struct CodeField {
  CodeCheck check;
  const char* label;
  const char* invalid;
};

// Gives null for an index without a table check. CheckCodeField dereferences the result untested,
// so CheckField has to keep name, environment, workstation and custom fields away from it.
const CodeField* CodeFieldOf(int index) {
  static const CodeField user{CheckUserCode, "User Name", "Invalid User Name"};
  static const CodeField type{CheckDocumentType, "Document Type", "Invalid Document Type"};
  static const CodeField app{CheckApplicationCode, "Application Code", "Invalid Application Code"};
  static const CodeField auth{CheckUserCode, "Author Code", "Invalid Author Code"};
  static const CodeField rev{CheckUserCode, "Retriever Code", "Invalid Retriever Code"};
  static const CodeField sec{CheckSecurity, "Security Code", "Invalid Security Code"};
  switch (index) {
    case kFieldUser: return &user;
    case kFieldType: return &type;
    case kFieldApp: return &app;
    case kFieldAuth: return &auth;
    case kFieldRev: return &rev;
    case kFieldSec: return &sec;
    default: return nullptr;
  }
}

// A null answer to a prompt ends the run (exit code 1).
[[noreturn]] void NullValue() {
  LogMsg(g_program.err, "User entered a Null value for field.  Program terminating.");
  CloseDataset(&g_program.datasetOpen, kHowFatal, StdErr);
  ExitProgram(kExitUsage);
}

// Reading an answer: the question, then a typed line taken as the field's
// value (asked again, with the reason, when it cannot be stored as given),
// normalised. False when the answer is empty.
bool ReadAnswer(int index, const char* question, char* value) {
  // Only a refused text goes round again. An empty line, or one that normalises to nothing,
  // returns false, which ends the run for every caller except the profile name's.
  for (;;) {
    PrintMsg("%s", question);
    char line[kSwitchValueSize] = {};
    ReadLine(line, sizeof line);
    if (line[0] == '\0') break;
    if (StoreFieldText(index, value, line, StdOut)) {
      EngNormalizeKey(value);
      return value[0] != '\0';
    }
  }
  value[0] = '\0';
  return false;
}

// The prompting check of a code field: the check routine on the value (its
// own message to the error log only without prompting); with prompting an
// empty value is asked for until a valid one is typed.
bool PromptingCheck(int index, const CodeField& f, char* value, bool prompting) {
  if (f.check(value, prompting ? nullptr : g_program.err) == kCheckValid) return true;
  // A wrong but non-empty value is not asked for again; CheckCodeField may still replace it.
  if (!prompting || value[0] != '\0') return false;
  const std::string question = std::string("Please enter a valid ") + f.label + ": ";
  do {
    if (!ReadAnswer(index, question.c_str(), value)) NullValue();
    // Clearing a wrong answer keeps the loop going, as its condition tests only for an empty
    // value.
    if (f.check(value, StdOut) != kCheckValid) value[0] = '\0';
  } while (value[0] == '\0');
  return true;
}

// The value becomes `text` (cut to the value buffer).
void SetValue(char* value, const char* text) {
  // Taking at most kSwitchValueSize - 1 bytes leaves room for the terminator.
  const std::size_t n = strnlen(text, kSwitchValueSize - 1);
  std::memmove(value, text, n);
  value[n] = '\0';
}

// At start-up only a non-empty value that failed reaches the fallbacks, because an empty one is
// accepted, answered or ends the run. For a file's variable an empty value can fall back too. The
// value put in is not checked again.
bool CheckCodeField(int index, char* value, bool prompting, const char* user) {
  const CodeField& f = *CodeFieldOf(index);
  if (PromptingCheck(index, f, value, prompting)) return true;
  const bool resp = g_add.respGiven != 0;
  if (index == kFieldApp && !resp) {
    SetValue(value, RetrieveApplication());
    if (g_program.debug) PrintMsg("After GetApp zz[APPL] = %s\n", NativeCopy(value).c_str());
    return true;
  }
  if (index == kFieldAuth && !resp) {
    SetValue(value, user);
    return true;
  }
  LogMsg(g_program.err, "%s", f.invalid);
  return false;
}

// Asks again for a wrong value as well as an empty one, unlike the code fields. With prompting the
// loop ends only on a valid name or with the run, so the closing log line is written only without
// prompting.
bool CheckEnvironment(char* value, bool prompting) {
  int rc = CheckEnvironmentName(value, prompting ? StdOut : g_program.err);
  while (rc != kCheckValid && prompting) {
    if (!ReadAnswer(kFieldEnv, "Please enter environment code: ", value)) NullValue();
    rc = CheckEnvironmentName(value, StdOut);
  }
  if (rc == kCheckValid) return true;
  LogMsg(g_program.err, "Invalid environment value");
  return false;
}

// A successful lookup also leaves the record in g_addRun.workstation, where LayOverProfile finds
// the directory for the profile's location.
bool CheckWorkstation(char* value, bool prompting) {
  // An empty ID counts as not found without a table read. An unknown non-empty ID is refused
  // without a question.
  bool found = value[0] != '\0' && LookUpWorkstation(value);
  if (!found && value[0] == '\0' && prompting) {
    do {
      if (!ReadAnswer(kFieldId, "Please enter a valid WorkStation ID: ", value)) NullValue();
    } while (!LookUpWorkstation(value));
    found = true;
  }
  if (g_program.debug) PrintMsg("val_wsid() returned %d\n", found ? kCheckValid : kCheckInvalid);
  if (!found) LogMsg(g_program.err, "Invalid Workstation ID");
  return found;
}

// Custom field n: its native text packed and checked; valid when both pass
// and the value is not empty. An empty one is asked for at start-up.
bool CheckCustom(int index, char* value, bool prompting) {
  const int n = CustomOf(index);
  Stream* msg = prompting ? StdOut : g_program.err;
  // The packed form is thrown away; LayOverProfile packs the value again into the profile. The
  // emptiness test makes an empty value fail even when packing and the check accept it.
  auto valid = [&](Stream* to) {
    char packed[kCustomValueSize];
    if (PackCustomValue(packed, n, NativeCopy(value).c_str(), nullptr, to) != kDone) return false;
    if (CheckCustomValue(n, packed, nullptr, nullptr, to) != kCheckValid) return false;
    return value[0] != '\0';
  };
  if (valid(msg)) return true;
  if (prompting && value[0] == '\0') {
    char question[64];
    std::snprintf(question, sizeof question, "Please enter a valid Custom %d code: ", n);
    do {
      if (!ReadAnswer(index, question, value)) NullValue();
    } while (!valid(StdOut));
    return true;
  }
  LogMsg(g_program.err, "Invalid Custom %d Code", n);
  return false;
}

}  // namespace

// "!filedate" gives 9, its position in the table. A text that starts with "!" but matches no entry
// gives kNoVariable, and ProcessFieldSwitches then treats it as an ordinary value.
int FindVariable(const char* text) {
  for (int v = 0; v < kVarCount; ++v)
    if (AsciiEqualNoCase(text, kVariableNames[v])) return v;
  return kNoVariable;
}

const char* VariableName(int variable) {
  return variable >= 0 && variable < kVarCount ? kVariableNames[variable] : "";
}

// FillVariables reads only what is marked here, so an unmarked kind would come out empty. The
// three file variables are tested first because the last branch takes every other number from 0 up
// as a summary variable.
void MarkVariableUsed(int variable, VariableUse& uses) {
  if (variable == kVarFileDate) uses.fileDate = true;
  else if (variable == kVarFileName) uses.fileName = true;
  else if (variable == kVarPathName) uses.pathName = true;
  else if (variable >= 0) uses.summary = true;
}

// A layout width counts the terminator, hence the one taken off; StoreFieldText adds it back for
// the capacity, so a text custom of 10 characters gets 11 bytes. An index without a case is taken
// as a custom field.
int FieldWidth(int index) {
  switch (index) {
    case kFieldUser: return lp::kCreator.width - 1;
    case kFieldType: return lp::kType.width - 1;
    case kFieldName: return lp::kName.width - 1;
    case kFieldApp: return lp::kApplication.width - 1;
    case kFieldAuth: return lp::kAuthor.width - 1;
    case kFieldRev: return lp::kRevisor.width - 1;
    case kFieldSec: return lp::kSecurity.width - 1;
    case kFieldEnv: return lp::kEnvironment.width - 1;
    case kFieldId: return layout::workstation::kId.width - 1;
    default:
      return CustomFieldKind(CustomOf(index), nullptr, nullptr) == 1
                 ? static_cast<int>(kCustomTextMax)
                 : static_cast<int>(kSwitchValueSize / 3);
  }
}

bool StoreFieldText(int index, char* value, const char* native, Stream* msg) {
  const std::string text = native;  // value and native may be the same buffer
  const std::size_t capacity = static_cast<std::size_t>(FieldWidth(index)) + 1;
  if (StoreEntryTextMsg(value, capacity, text.c_str(), msg)) return true;
  value[0] = '\0';
  return false;
}

// Custom fields have to lie from kFieldCustom1 upward. An index below that without a case here
// needs an entry in CodeFieldOf.
bool CheckField(int index, char* value, bool prompting, const char* user) {
  switch (index) {
    case kFieldName:
      // The answer may be empty: a profile can go without a name, and LayOverProfile then leaves
      // the record's name untouched.
      if (prompting && value[0] == '\0') ReadAnswer(index, "Please enter profile name: ", value);
      return true;
    case kFieldEnv:
      return CheckEnvironment(value, prompting);
    case kFieldId:
      return CheckWorkstation(value, prompting);
    default:
      if (index >= kFieldCustom1) return CheckCustom(index, value, prompting);
      return CheckCodeField(index, value, prompting, user);
  }
}

bool LookUpWorkstation(const char* id) {
  namespace ws = layout::workstation;
  unsigned char* rec = g_addRun.workstation;
  // The buffer serves as both key and result, so clearing it keeps an earlier record's fields out
  // of the search.
  std::memset(rec, 0, ws::kSize);
  layout::PutText(rec, ws::kId, id);
  int rc = EngGetEqual(kTabWorkstation, 1, rec);
  if (g_program.debug) {
    PrintMsg("Test WsID %s.\n", NativeCopy(id).c_str());
    PrintMsg("     Return was %d, %d.\n", rc, rc == kEngOk ? 0 : EngGetLastError());
  }
  if (rc == kEngOk) return true;
  // A failed lookup leaves an all-zero record, not one that holds just the unknown ID.
  std::memset(rec, 0, ws::kSize);
  return false;
}

// The returned pointer leads into g_addRun, so it stays usable for the rest of the run.
const char* RetrieveApplication() {
  AddRun& run = g_addRun;
  if (run.retrieveFound) return run.retrieveApp;
  namespace la = layout::application;
  unsigned char rec[la::kSize] = {};
  // The first marked record from the end wins: with A, B and C in key order and A and B marked, C
  // is passed over and B is taken.
  int rc = EngGetLast(kTabApplication, 1, rec);
  while (rc == kEngOk &&
         !StrIs(kStrRetrieveFlag, 0, layout::FieldPtr(rec, la::kRetrieve), 0, nullptr, StdErr))
    rc = EngGetPrev(kTabApplication, 1, rec);
  if (rc != kEngOk) {
    // Stepping back past the first record means the table was read but holds no marked
    // application; other failures are reported as a table that could not be opened.
    const bool atStart = rc == kEngError && EngGetLastError() == kEngBeginningOfFile;
    ReportEngError(rc, g_program.err);
    FatalMsg(kExitUsage, g_program.err, "%s",
             atStart ? "Could not find a retrieve application.\n"
                     : "Could not open the applications file.\n");
  }
  layout::GetText(rec, la::kCode, run.retrieveApp, sizeof run.retrieveApp);
  run.retrieveFound = true;
  return run.retrieveApp;
}
