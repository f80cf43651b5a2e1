// QLAddPro: switch table, usage text, start-up checks and the run over the
// file templates (the skeleton, lib/program, does the rest).
#include "addpro/add_program.h"

#include <cstdio>
#include <cstring>

#include "addpro/add_fields.h"
#include "addpro/add_one.h"
#include "addpro/add_removals.h"
#include "addpro/add_response.h"
#include "addpro/add_state.h"
#include "addpro/add_templates.h"
#include "lib/cmdline/numbers.h"
#include "lib/console/console.h"
#include "lib/engine/dataset.h"
#include "lib/profile/custom_fields.h"
#include "lib/report/tally.h"
#include "qlwin/qlwin.h"

// The switch table below holds addresses inside g_add, so parsed values land here directly. They
// are native text until ProcessFieldSwitches turns the ordinary ones into internal form in the
// same buffers.
AddSettings g_add;
AddRun g_addRun;

namespace {

// One profile-field switch: its value buffer and given flag.
constexpr SwitchDef FieldSwitchDef(const char* name, int index, std::uint16_t rules) {
  return {name, g_add.field[index].value, sizeof g_add.field[index].value,
          &g_add.field[index].given, nullptr, rules};
}

// Maps the number in the switch name to a field index: Custom(1) is kFieldCustom1 and Custom(16)
// is kFieldCustom1 + 15. LayOverProfile uses the same sum.
constexpr int Custom(int n) { return kFieldCustom1 + n - 1; }

}  // namespace

SwitchDef g_addSwitches[] = {
    DataSwitch(),
    StrdirSwitch(),
    {"DOCNUM", g_add.docnum, sizeof g_add.docnum, &g_add.docnumGiven, nullptr, SW_VALUE},
    {"RESP", g_add.resp, sizeof g_add.resp, &g_add.respGiven, nullptr, SW_VALUE | SW_PATH},
    {"DEL", nullptr, 0, &g_add.del, nullptr, SW_NOVALUE},
    HelpSwitch("?"),
    HelpSwitch("H"),
    HelpSwitch("HELP"),
    DebugSwitch(),
    StatSwitch(),
    LogSwitch(),
    ErrSwitch(),
    FieldSwitchDef("USER", kFieldUser, SW_REQUIRED | SW_UPPER),
    FieldSwitchDef("ID", kFieldId, SW_UPPER),
    FieldSwitchDef("ENV", kFieldEnv, SW_UPPER),
    FieldSwitchDef("SEC", kFieldSec, SW_UPPER),
    FieldSwitchDef("TYPE", kFieldType, SW_UPPER),
    FieldSwitchDef("NAME", kFieldName, 0),
    FieldSwitchDef("C01", Custom(1), SW_UPPER),
    FieldSwitchDef("C02", Custom(2), SW_UPPER),
    FieldSwitchDef("C03", Custom(3), SW_UPPER),
    FieldSwitchDef("C04", Custom(4), SW_UPPER),
    FieldSwitchDef("C05", Custom(5), SW_UPPER),
    FieldSwitchDef("C06", Custom(6), SW_UPPER),
    FieldSwitchDef("C07", Custom(7), SW_UPPER),
    FieldSwitchDef("C08", Custom(8), SW_UPPER),
    FieldSwitchDef("C09", Custom(9), SW_UPPER),
    FieldSwitchDef("C10", Custom(10), SW_UPPER),
    FieldSwitchDef("C11", Custom(11), SW_UPPER),
    FieldSwitchDef("C12", Custom(12), SW_UPPER),
    FieldSwitchDef("C13", Custom(13), SW_UPPER),
    FieldSwitchDef("C14", Custom(14), SW_UPPER),
    FieldSwitchDef("C15", Custom(15), SW_UPPER),
    FieldSwitchDef("C16", Custom(16), SW_UPPER),
    FieldSwitchDef("APP", kFieldApp, SW_UPPER),
    FieldSwitchDef("AUTH", kFieldAuth, SW_UPPER),
    FieldSwitchDef("REV", kFieldRev, SW_UPPER),
    {"CREDATE", nullptr, 0, &g_add.credate, nullptr, SW_NOVALUE},
    kEndOfSwitches,
};

// AddOne counts a file as done or failed and nothing else, so the other two outcomes have no word.
// Refused items are templates that match nothing.
const CountWords kAddCount = {.one = "file",
                              .many = "files",
                              .done = "added",
                              .unchanged = nullptr,
                              .passedOver = nullptr,
                              .refusedOne = "file template",
                              .refusedMany = "file templates"};

// This text is written by hand and not drawn from g_addSwitches, so a changed switch has to be
// changed in both places.
void AddUsage() {
  UsageLine(400, 31, "\n  Quillon utility to Add a QL Profile and Copy a Document.\n");
  UsageLine(400, 31, "        For use with Quillon %s for %s.\n", "4.0", "Windows");
  UsageLine(400, 31, "\nUSAGE: %s <file template>\n\n", ProgramName());
  UsageLine(400, 31, "         Required switches:\n");
  UsageLine(400, 31, "             /user=<creator's user code>\n");
  UsageLine(400, 31, "\n         Optional switches:\n");
  UsageLine(400, 31, "             /data=<Quillon dataset path>\n");
  UsageLine(400, 30, "             /strdir=<Quillon strings directory>\n");
  UsageLine(400, 31, "             /type[=<Quillon document type>]\n");
  UsageLine(400, 31, "             /docnum=<document number for profile>\n");
  UsageLine(400, 31, "             /resp=<response file name>\n");
  UsageLine(400, 31, "             /id[=<Quillon workstation id>]\n");
  UsageLine(400, 31, "             /del    (Delete source file after profile added)\n");
  UsageLine(400, 31, "             /log=<Success log file name>\n");
  UsageLine(400, 31, "             /err=<Error log file name>\n");
  // The pause splits the text so that the first part can be read before the rest follows.
  PressAKey(kPressEscExits);
  UsageLine(400, 31, "             /name[=<Quillon profile name>]\n");
  UsageLine(400, 31, "             /c01[=<custom 01 code>]\n");
  UsageLine(400, 31, "             /c02[=<custom 02 code>]\n");
  UsageLine(400, 30, "               :     :     :     :   \n");
  UsageLine(400, 30, "             /c16[=<custom 16 code>]\n");
  UsageLine(400, 31, "             /app[=<application type code>]\n");
  UsageLine(400, 31, "             /auth[=<author code>]\n");
  UsageLine(400, 31, "             /rev[=<retrieved by code>]\n");
  UsageLine(400, 31, "             /sec[=<security group code>]\n");
  UsageLine(400, 31, "             /env[=<environment>]\n");
  UsageLine(400, 31, "             /stat          (Show Status Display)\n");
  UsageLine(400, 31, "             /credate       (Set the profile Creation date to the file date)\n");
}

namespace {

// Callers depend on this not returning: the code after a call assumes that the tested condition
// holds.
[[noreturn]] void Refuse(const char* text) { FatalMsg(kExitAddRefused, g_program.err, "%s", text); }

// The value of the leading digits of `text` (as far as they fit 32 bits).
unsigned long LeadingNumber(const char* text) {
  unsigned long long n = 0;
  for (const char* p = text; *p >= '0' && *p <= '9'; ++p) {
    n = n * 10 + static_cast<unsigned>(*p - '0');
    // The test after each digit keeps the 64-bit sum from overflowing. "4294967296" passes the
    // limit at its last digit and gives 4294967295, while "12ab" gives 12 and "abc" gives 0.
    if (n > UINT32_MAX) return UINT32_MAX;
  }
  return static_cast<unsigned long>(n);
}

// /docnum: a number of a document that does not exist, below the next one
// the dataset would give. Kept for the first file.
void CheckDocnum() {
  const char* text = g_add.docnum;
  uint32_t n = 0;
  // Zero is refused because a pendingDocnum of 0 means that no number is waiting.
  if (!ParseNumber(text, UINT32_MAX, &n) || n == 0)
    FatalMsg(kExitAddRefused, g_program.err, "Illegal document number %lu.  String was (%s)\n",
             LeadingNumber(text), text);
  uint32_t drawn = 0;
  EngNewDocNumber(&drawn);
  // With 500 drawn, 499 goes on and 500 is refused. If drawn is still 0, every number is refused.
  if (n >= drawn)
    FatalMsg(kExitAddRefused, g_program.err,
             "Document number %lu is greater than the last document number used.\n",
             static_cast<unsigned long>(n));
  ProfileRecord p;
  if (ReadProfile(n, p.bytes, nullptr) == kDone)
    FatalMsg(kExitAddRefused, g_program.err, "Document %lu already exists\n",
             static_cast<unsigned long>(n));
  // AddOne clears this after the first file even when that file was not added, so the number is
  // not tried on a second one.
  g_addRun.pendingDocnum = n;
}

// Each given profile-field switch in index order: a variable name makes it
// a variable field; any other value is taken (internal) and checked, with
// prompts for what is missing.
void ProcessFieldSwitches() {
  // The author falls back to user.value, so kFieldUser has to come before kFieldAuth in index
  // order: by then the user's value is internal and its variable is known.
  AddSettings& s = g_add;
  FieldSwitch& user = s.field[kFieldUser];
  for (int i = 0; i < kFieldCount; ++i) {
    FieldSwitch& f = s.field[i];
    // Set before the test of the given flag because TakeVariables reads it for every field, and 0
    // would mean "!WPNAME".
    f.variable = kNoVariable;
    if (!f.given) continue;
    if (g_program.debug) PrintMsg("Processing Switch value: %s\n", f.value);
    f.variable = FindVariable(f.value);
    // The buffer keeps the variable's name; TakeVariables supplies and checks the real text for
    // each file.
    if (f.variable != kNoVariable) {
      MarkVariableUsed(f.variable, g_addRun.uses);
      if (g_program.debug) PrintMsg("! Type Found:  %s\n", f.value);
      continue;
    }
    // A text that cannot be stored ends the run before CheckField could ask for the emptied value.
    // With /user=!WPAUTHOR, an unknown /auth code and no /resp, CheckField copies "!WPAUTHOR" into
    // the author, and the comparison below then makes the author a variable field.
    if (!StoreFieldText(i, f.value, f.value, g_program.err) ||
        !CheckField(i, f.value, true, user.value))
      Refuse("Invalid switch value.\n");
    // An author that fell back to a user who comes from each file takes
    // the user's variable.
    if (i == kFieldAuth && user.variable != kNoVariable && std::strcmp(f.value, user.value) == 0)
      f.variable = user.variable;
  }
}

// Fits AddOne to the callback form ExpandTemplate takes; the second argument is not used.
void AddFile(const char* path, void*) { AddOne(path); }

}  // namespace

// Switch combinations and /docnum are tested before the fields, so a run that they refuse ends
// before any field is asked for.
void AddInit() {
  AddSettings& s = g_add;
  AddRun& run = g_addRun;
  if (s.respGiven) {
    // With a response file LayOverProfile writes the workstation's directory into the profile,
    // hence the need for /ID. Testing it first means a refused run does not open the response
    // file.
    if (!s.field[kFieldId].given) Refuse("/ID switch required when /RESP switch given.\n");
    run.response = OpenResponseFile(s.resp, g_program.err);
  } else {
    // Clearing the flag makes ProcessFieldSwitches skip the ID, so there is no lookup and no
    // question for an empty one.
    s.field[kFieldId].given = 0;
    if (!s.field[kFieldType].given)
      Refuse("The /TYPE switch is required when the /RESP switch is not given.\n");
  }
  if (s.docnumGiven) CheckDocnum();
  ProcessFieldSwitches();
  // FillVariables reads the date only when it is marked. An empty date text would make
  // LayOverProfile leave the creation date as InitPro set it.
  if (s.credate) run.uses.fileDate = true;
}

int AddRunTemplates(int count, char** list) {
  AddRun& run = g_addRun;
  run.control = ReadControl();
  // Needed before the first file: FillVariables writes the date text in this format and
  // LayOverProfile parses it with the same one.
  std::snprintf(run.dateFormat, sizeof run.dateFormat, "%s", DatasetDateFormat(run.control));
  StartTally();
  // Comes before any template is expanded, or a source that an earlier run had added but not
  // removed could match and be added again.
  FinishEarlierRemovals();
  // Every template is used: one that matches nothing is reported and
  // counted (unless its files were the earlier run's, removed just now),
  // and the run goes on with the next.
  for (int i = 1; i < count; ++i) {
    // A result other than 0 means that files matched; AddOne has already counted how each one
    // went.
    if (ExpandTemplate(list[i], AddFile, nullptr) != 0) continue;
    if (FinishedByEarlierRun(list[i])) {
      LogMsg(g_program.err, "%s: no file left: an earlier run had added them.", list[i]);
      continue;
    }
    LogMsg(g_program.err, "%s: no file matches.", list[i]);
    CountRefusedItem();
  }
  // Waits until the loop is over, because FinishedByEarlierRun may be asked about any template
  // until then.
  if (g_add.del) ForgetRemovals();
  AddExit();
  // Files that failed and templates that were refused do not change this value; they show in the
  // counts and the error log.
  return kExitNormal;
}

// Runs at the end of AddRunTemplates and is also named as the program's exit step. The null test
// and the reset make a second call do nothing.
void AddExit() {
  AddRun& run = g_addRun;
  if (run.response == nullptr) return;
  CloseLog(run.response);
  run.response = nullptr;
}

// AddInit has to finish before AddRunTemplates starts, since it sets up the response file, the
// waiting number and the variable marks that the work on each file reads.
const ProgramDef kAddProgram = {
    .name = "QLAddPro",
    .build = 20,
    .switches = g_addSwitches,
    .usage = AddUsage,
    .init = AddInit,
    .run = AddRunTemplates,
    .exit = AddExit,
    .options = kDebugSetsStat | kClearStatusAtExit | kOpenWithoutUser,
    .count = &kAddCount,
};
