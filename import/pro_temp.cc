// ProTemp: building, storing and reporting one line's document.
#include "import/pro_temp.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "import/compound_docs.h"
#include "import/field_value.h"
#include "import/imp_state.h"
#include "import/translation_table.h"
#include "lib/charset/cp1252.h"
#include "lib/charset/utf8.h"
#include "lib/console/console.h"
#include "lib/docfiles/ins_pro.h"
#include "lib/engine/dataset.h"
#include "lib/engine/dry_run.h"
#include "lib/profile/field_table.h"
#include "lib/profile/validate.h"
#include "lib/program/program.h"
#include "lib/report/report.h"
#include "qlwin/qlwin.h"

namespace lp = layout::profile;

namespace {

// The path value's longest text: its side buffer less the terminator. A
// longer path would be cut into the name of another file.
constexpr std::size_t kPathChars = kPathBufferSize - 1;

// Converts native text to the internal character set into out (at least as
// many bytes as native holds). False when a byte sequence is not UTF-8 or a
// character has no internal form: such a value is refused, never stored with
// a stand-in character.
bool ToInternal(const char* native, char* out) {
  std::string_view s(native);
  if (!IsValidUtf8(s)) return false;
  std::size_t o = 0;
  while (!s.empty()) {
    std::size_t len = 0;
    char32_t cp = Utf8Decode(s, &len);
    int b = UnicodeToCp1252(cp);
    if (b < 0) return false;
    out[o++] = static_cast<char>(b);
    s.remove_prefix(len);
  }
  out[o] = '\0';
  return true;
}

void DumpProfile(const ProfileRecord& p, Stream* s) {
  DumpChars(reinterpret_cast<const char*>(p.bytes), sizeof p.bytes, s, '\n');
}

// The native form of a side-buffer value (internal).
std::string Native(const char* internal) {
  std::string out(std::strlen(internal) * 3 + 1, '\0');
  std::memcpy(out.data(), internal, std::strlen(internal) + 1);
  ConvertText(kToNative, out.data(), out.size());
  return std::string(out.c_str());
}

// The value of one definition entry, into the template. 0, or 200 after the
// reasons on the error stream.
int PackEntry(DefinitionEntry& entry, char* const* fields, const char* line,
              ImpFileValues* file, ProfileRecord* tmpl) {
  ImpRun& run = g_impRun;
  Stream* err = g_program.err;
  const bool debug = g_program.debug != 0;
  static char value[kValueSize];
  static char internal[kValueSize];
  int rc = BuildValue(run.def, entry, fields, PathBuffer, file, value, err, debug);
  if (debug)
    PrintMsg("%s Field: %s   Path: %s\n", FieldName(entry.field), value, Native(PathBuffer).c_str());
  if (rc == kDone && entry.table.path[0] != '\0')
    rc = Translate(value, sizeof value, &entry.table, entry.defaultValue, err, debug);
  if (rc != kDone) return rc;
  if (!ToInternal(value, internal)) {
    FilePrintf(err, "Value for field %s holds a character that cannot be stored: %s\n",
               FieldName(entry.field), value);
    FilePrintf(err, "%s\n", line);
    return kFailed;
  }
  if (FieldValueKind(entry.field) == kValueCode)
    for (char* p = internal; *p != '\0'; ++p) *p = static_cast<char>(Cp1252Upper(static_cast<unsigned char>(*p)));
  if (entry.validate && ValidateFieldValue(entry.field, internal, 0, err) != kCheckValid)
    return kFailed;
  if (entry.field == FN_PATH && std::strlen(internal) > kPathChars) {
    FilePrintf(err, "The path %s is longer than %d characters: the file cannot be named.\n", value,
               static_cast<int>(kPathChars));
    FilePrintf(err, "%s\n", line);
    return kFailed;
  }
  if (PackField(tmpl, entry.field, internal, err) != kDone) {
    FilePrintf(err, "%s\n", line);
    return kFailed;
  }
  return kDone;
}

// Lays one field of the template (b) over the new profile (a).
void Overlay(int n, int length, ProfileRecord* a, ProfileRecord* b, void*) {
  char* to = FieldAddress(n, a);
  const char* from = FieldAddress(n, b);
  if (to == nullptr || from == nullptr || to == from) return;  // side buffers are shared
  switch (FieldValueKind(n)) {
    case kValueCode:
    case kValueText:
      if (from[0] == '\0') return;
      if (g_program.debug)
        PrintMsg("(Displayed strings are QL_INTERNAL format!)  Field %d: s: %s  d: %s\n", n, from, to);
      std::memset(to, 0, static_cast<std::size_t>(length));
      std::memcpy(to, from, strnlen(from, static_cast<std::size_t>(length - 1)));
      return;
    case kValueNumber:
    case kValueDate:
      for (int i = 0; i < length; ++i) {
        if (from[i] != 0) {
          std::memcpy(to, from, static_cast<std::size_t>(length));
          return;
        }
      }
      return;
    default:
      return;
  }
}

}  // namespace

int BuildProfile(char* const* fields, const char* line, ProfileRecord* profile) {
  ImpRun& run = g_impRun;
  Stream* err = g_program.err;
  const bool debug = g_program.debug != 0;
  static ProfileRecord tmpl;
  std::memset(tmpl.bytes, 0, sizeof tmpl.bytes);
  AllocateSideBuffers();
  PathBuffer[0] = '\0';
  CommentBuffer[0] = '\0';
  ImpFileValues* file = new ImpFileValues;  // 4 KB: off the stack
  int rc = kDone;
  for (int i = 0; i < run.def.count && rc == kDone; ++i)
    rc = PackEntry(run.def.entries[i], fields, line, file, &tmpl);
  delete file;
  if (rc != kDone) return rc;

  rc = InitPro(*profile, nullptr, ProfileText(tmpl, lp::kCreator), kInitProNoDocNumber, err);
  if (rc != kDone) return rc;
  if (debug) {
    FilePrintf(err, "ProTemp: (display may be garbage if char sets differ)\n");
    DumpProfile(tmpl, err);
    FilePrintf(err, "Pro:\n");
    DumpProfile(*profile, err);
    PressAKey(0);
  }
  ForEachField(NotForImport, profile, &tmpl, Overlay);
  if (debug) {
    FilePrintf(err, "Pro:     ");
    DumpProfile(*profile, err);
    PressAKey(0);
  }
  if (ProfileText(*profile, lp::kAuthor)[0] == '\0')
    layout::PutText(profile->bytes, lp::kAuthor, ProfileText(*profile, lp::kCreator));
  if (ProfileText(*profile, lp::kApplication)[0] == '\0') {
    char wp[lp::kApplication.width] = "WP";
    ConvertText(kToInternal, wp, sizeof wp);
    layout::PutText(profile->bytes, lp::kApplication, wp);
  }
  return kDone;
}

StoreResult StoreProfile(ProfileRecord* profile) {
  ImpRun& run = g_impRun;
  Stream* err = g_program.err;
  StoreResult result;
  result.insert = InsPro(*profile, PathBuffer, CommentBuffer, 0, err);
  if (result.insert == kFailed) {
    if (g_program.debug) DumpProfile(*profile, err);
    return result;
  }
  const DocNumber doc = ProfileDocNumber(*profile);
  // A document stored without a file (a line without a path) is a valid
  // document whose file has not come yet: the engine records that, as it
  // does for the place it hands a program (OAM 1), so that a check tells it
  // from one whose stored file is gone.
  if (PathBuffer[0] == '\0' &&
      ProfileText(*profile, lp::kStatus)[0] != ProfileLetter(kStrExternal)) {
    char place[kPathSize];
    int rc = EngCallOam(kOamPathNew, doc, layout::GetU16(profile->bytes, lp::kVersionNumber),
                        place, nullptr, 0);
    if (rc != kEngOk) {
      LogMsg(err, "Error recording that document %lu has no stored file yet.  Profile not added.",
             static_cast<unsigned long>(doc));
      ReportEngError(rc, err);
      result.insert = kFailed;
      result.undo = true;
      return result;
    }
  }
  if (CompoundBuffer[0] != '\0' && std::strcmp(CompoundBuffer, run.prevKey) == 0 &&
      run.prevDoc != 0) {
    if (CompoundDocs(run.prevDoc, doc, kCompoundFirstNumber, err) == kFailed)
      result.compoundFailed = true;
  }
  std::snprintf(run.prevKey, sizeof run.prevKey, "%s", CompoundBuffer);
  run.prevDoc = doc;
  return result;
}

std::string OriginalToRemove(const ProfileRecord& profile) {
  if (!g_imp.del || PathBuffer[0] == '\0' ||
      ProfileText(profile, lp::kStatus)[0] == ProfileLetter(kStrExternal))
    return std::string();
  return Native(PathBuffer);
}

void ReportStored(const ProfileRecord& profile) {
  Stream* err = g_program.err;
  const bool debug = g_program.debug != 0;
  const DocNumber doc = ProfileDocNumber(profile);
  const std::string path = Native(PathBuffer);
  if (DryRun()) {
    if (g_program.stat) StatusMsg(0, "Profile would be added.");
    FilePrintf(g_program.success, "Profile would be added");
    if (!path.empty()) FilePrintf(g_program.success, " for file %s", path.c_str());
    FilePrintf(g_program.success, ".\n");
    return;
  }
  if (g_program.stat) StatusMsg(0, "Profile %lu added.", static_cast<unsigned long>(doc));
  FilePrintf(g_program.success, "Profile %lu added", static_cast<unsigned long>(doc));
  if (!path.empty()) FilePrintf(g_program.success, " for file %s", path.c_str());
  FilePrintf(g_program.success, ".\n");
  if (debug) PrintMsg("Profile %lu added.\n", static_cast<unsigned long>(doc));
  // Only an original that was copied into storage goes: an External
  // document's file stays where it is (it is the document).
  const std::string original = OriginalToRemove(profile);
  if (!original.empty()) RemoveLocalFileAfterCommit(original.c_str());
  if (debug) DumpProfile(profile, err);
}
