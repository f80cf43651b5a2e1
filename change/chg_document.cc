/*
 * Changes one document per call of ChangeDocument and counts it once, whichever way the call ends.
 * The changes are applied to the record in memory, and UpdPro then writes the result over the
 * record as it was read. The comment is held outside the record in CommentBuffer, so it is fetched
 * before the changes and written back after them. What to change comes from g_chgRun, whose stored
 * values and kinds ShowChanges must have filled first.
 */
#include "change/chg_document.h"

#include <cstring>
#include <string>
#include <string_view>

#include "lib/replace/first_occurrence.h"
#include "lib/console/console.h"
#include "lib/docfiles/upd_pro.h"
#include "lib/engine/dataset.h"
#include "qlwin/qlwin.h"
#include "lib/profile/profile.h"

namespace {

namespace lp = layout::profile;
constexpr layout::Field kValue32{0, 4};  // a number or date field's 32 bits
constexpr std::size_t kTooLongToShow = 81;
constexpr std::size_t kLogValueSize = 4 * 82;  // 82 characters, any native width

// The whole comment in the native character set (NativeCopy holds less).
std::string NativeComment() {
  std::string text(CommentBuffer, strnlen(CommentBuffer, kCommentBufferSize));
  // Room for each byte to grow to three in the native set, plus the terminator: a 100-byte comment
  // gets 301 bytes. The resize below drops the unused part.
  std::string out(text.size() * 3 + 1, '\0');
  std::memcpy(out.data(), text.c_str(), text.size() + 1);
  ConvertText(kToNative, out.data(), out.size());
  out.resize(std::strlen(out.c_str()));
  return out;
}

void DumpProfile(const char* title, const ProfileRecord& profile) {
  PrintMsg("%s", title);
  DumpChars(reinterpret_cast<const char*>(profile.bytes), sizeof profile.bytes, StdOut, '\n');
}

// True when written (a dry run writes nothing and says so).
bool WriteCommentBack(DocNumber doc) {
  Stream* err = g_program.err;
  if (g_program.debug) PrintMsg("Writing Comment:  %s\n", NativeComment().c_str());
  // A dry run takes the success path without calling the engine, so the document's outcome is the
  // same as after a good write.
  int rc = DryRun() ? kEngOk : EngAddComment(doc, CommentBuffer);
  if (rc != 0) {
    LogMsg(err, "Error Writing comment for profile %lu", static_cast<unsigned long>(doc));
    ReportEngError(rc, err);
  }
  if (g_program.debug) PrintMsg("Comment written.  Err: %d\n", rc);
  return rc == kEngOk;
}

}  // namespace

bool ChgStrFld(char* field, const char* from, const char* to, int length, bool matchAll) {
  std::size_t capacity = static_cast<std::size_t>(length);
  if (g_program.debug) {
    std::size_t len = strnlen(field, capacity);
    if (len >= kTooLongToShow) {
      PrintMsg("ChgStrFld: cur: %s ", "(string is too long to convert to Native format)");
    } else {
      std::string current(field, len);
      PrintMsg("ChgStrFld: cur: %s ", NativeCopy(current.c_str()).c_str());
    }
    PrintMsg("from: %s ", NativeCopy(from).c_str());
    PrintMsg("to: %s\n", NativeCopy(to).c_str());
  }
  // An empty From fills an empty field; a field that holds text goes on to the replacement, where
  // an empty From does not apply.
  if (matchAll || (from[0] == '\0' && field[0] == '\0')) {
    PutFieldText(field, capacity, to);
    return true;
  }
  return ReplaceFirstOccurrence(field, capacity, from, to);
}

bool ApplyChange(const ChangeEntry& entry, int kind, ProfileRecord* profile) {
  bool matchAll = std::strcmp(entry.from, "*") == 0;
  char* field = FieldAddress(entry.field, profile);
  int length = FieldLength(entry.field);
  if (field == nullptr) return false;
  switch (kind) {
    case kValueCode: {
      // The length is bounded by the field's width, so a field without a terminator is not read
      // past its end. Whole values are compared: MEM does not match MEMO.
      std::string_view current(field, strnlen(field, static_cast<std::size_t>(length)));
      if (!matchAll && current != entry.from) return false;
      PutFieldText(field, static_cast<std::size_t>(length), entry.to);
      return true;
    }
    case kValueNumber:
    case kValueDate:
      // Apart from the star, the entry's texts play no part here: the 32-bit values made from them
      // are compared and stored.
      if (!matchAll && layout::GetI32(field, kValue32) != entry.fromValue) return false;
      layout::PutI32(field, kValue32, entry.toValue);
      return true;
    case kValueText:
      return ChgStrFld(field, entry.from, entry.to, length, matchAll);
    default:
      return false;
  }
}

bool ApplyChanges(ProfileRecord* profile) {
  const ChgRun& run = g_chgRun;
  bool applied = false;
  // Each change sees the result of those before it: with * to "New name" and then New to Newer,
  // the name ends as "Newer name". An entry that applies does not stop the later ones.
  for (int i = 0; i < run.table.count; ++i) {
    const ChangeEntry& e = run.table.entry[i];
    if ((e.field == run.locationField || e.field == run.fileField) &&
        std::strcmp(ProfileText(*profile, lp::kStatus), run.locationStatus) != 0)
      continue;
    if (ApplyChange(e, run.valueKind[i], profile)) applied = true;
  }
  return applied;
}

void LogChg(int n, int length, ProfileRecord* old, ProfileRecord* changed, void*) {
  if (g_program.debug) PrintMsg("LogChg(): Field num: %d len: %d\n", n, length);
  // The raw bytes of the field's whole width decide, before either value is formatted.
  if (std::memcmp(FieldAddress(n, old), FieldAddress(n, changed),
                  static_cast<std::size_t>(length)) == 0)
    return;
  if (g_program.debug) PrintMsg("Logging change to field: %s\n", FieldName(n));
  char was[kLogValueSize], now[kLogValueSize];
  FormatFieldValue(was, sizeof was, old, n, g_program.err);
  FormatFieldValue(now, sizeof now, changed, n, g_program.err);
  FilePrintf(g_program.success, "Doc: %ld Field: %s  Changed from: %s to %s\n",
             static_cast<long>(ProfileDocNumber(*changed)), FieldName(n), was, now);
}

void LogChanges(ProfileRecord* old, ProfileRecord* changed) {
  // /debug traces every field, as the whole table is walked.
  if (g_program.debug) {
    ForEachField(NotForChange, old, changed, LogChg);
    return;
  }
  // Only the fields of the change table can differ, and Location and File,
  // which UpdPro rebuilds; they are logged in field-table order.
  const ChgRun& run = g_chgRun;
  // Marked by field number, so two changes of one field still give one line, and the walk below
  // sets the order.
  bool mayDiffer[kFieldCount] = {};
  for (int i = 0; i < run.table.count; ++i) {
    int n = run.table.entry[i].field;
    if (n >= 0 && n < kFieldCount) mayDiffer[n] = true;
  }
  for (int n = 0; n < kFieldCount; ++n) {
    const FieldDescriptor& f = FieldTable[n];
    bool path = f.place == lp::kLocation.offset || f.place == lp::kFile.offset;
    if ((mayDiffer[n] || path) && !(f.exclusion & NotForChange)) LogChg(n, f.length, old, changed, nullptr);
  }
}

int ChangeDocument(ProfileRecord* profile, void*) {
  ChgRun& run = g_chgRun;
  DocNumber doc = ProfileDocNumber(*profile);
  // Unless InUse itself is to be changed, a document in use is left before its comment is read or
  // anything is written.
  if (!run.inUseSelected && ProfileText(*profile, lp::kInUse)[0] == run.inUseLetter) {
    CountOutcome(Outcome::kPassedOver);
    return 0;
  }
  // The copy is the record as stored: UpdPro's write succeeds only over the
  // record as read, so it is taken before the comment flag is set.
  ProfileRecord asRead = *profile;
  if (run.commentSelected) {
    if (GetProfileComment(doc, 1, FieldAddress(FN_COMMENT, profile),
                          static_cast<int>(kCommentBufferSize), g_program.err) != kDone) {
      CountOutcome(Outcome::kFailed);
      return 0;
    }
    const char flag[2] = {run.inUseLetter, '\0'};
    layout::PutText(profile->bytes, lp::kCommentFlag, flag);
  }
  Outcome outcome = Outcome::kUnchanged;
  // A change that sets the value already there also counts as applied, so such a profile is still
  // passed to UpdPro.
  if (ApplyChanges(profile)) {
    if (g_program.debug) PrintMsg("Updating profile.\n");
    int options = g_program.stat ? kUpdProShowMoves : 0;
    if (UpdPro(asRead, *profile, options, g_program.err) == kDone) {
      outcome = Outcome::kDone;
      // Logging waits for UpdPro to succeed, so that no failed change is reported and the rebuilt
      // Location and File are seen. Without a success log it is skipped.
      if (g_program.success != nullptr) {
        if (g_program.debug) {
          DumpProfile("\n     Original profile (may show up garbled if char sets differ):\n",
                      asRead);
          DumpProfile("\n     Modified profile (may show up garbled if char sets differ):\n",
                      *profile);
          PrintMsg("\n\n");
        }
        LogChanges(&asRead, profile);
      }
    } else {
      outcome = Outcome::kFailed;
    }
  }
  // A failed comment write makes the document count as failed even when its profile was written.
  if (run.commentSelected && !WriteCommentBack(doc)) outcome = Outcome::kFailed;
  CountOutcome(outcome);
  return 0;
}
