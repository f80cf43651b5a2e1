/*
 * Builds the table of changes and gets it ready to be applied. ChgSwitch stores command line
 * entries without judging their values, so CheckChanges has to do that afterwards, while
 * AskForChanges checks each value as it is typed. Both routes share StoreChangeText and
 * AcceptChangeValue and so follow the same rules. ShowChanges comes last and does more than print:
 * it works out the stored values and kinds in g_chgRun that ApplyChanges relies on.
 */
#include "change/chg_changes.h"

#include <cstring>
#include <string>

#include "lib/replace/entry_text.h"
#include "lib/cmdline/cmdline.h"
#include "lib/console/console.h"
#include "lib/charset/utf8.h"
#include "lib/profile/profile.h"

namespace {

void PrintChangeHelp() {
  PrintMsg("The /CHG switch must have 3 items associated with it,\n");
  PrintMsg("(1) Field name, (2) From value, and (3) To value.\n");
  PrintMsg("These must be separated by commas.\n");
  PrintMsg("\nNOTE:  NO spaces are allow between or in these 3 items.\n");
}

// A date value that does not parse would be stored as 0, erasing the date
// of every matching profile: such a value is refused instead, in the words
// of its kind of field (a custom date names its field's label).
bool DateValueParses(int n, const char* text) {
  if (FieldValueKind(n) != kValueDate) return true;
  char native[4 * kChangeTextSize];
  CopyCut(native, sizeof native, text);
  // Converted in place, since the parser and the messages take the native form; the buffer allows
  // four bytes for each internal character.
  ConvertText(kToNative, native, sizeof native);
  PackedDate date = 0;
  if (ParseDate(&date, native, g_chgRun.dateFormat) == kDone) return true;
  if (n >= FN_CUSTOM01 && n <= FN_CUSTOM16) {
    char label[4 * kChangeTextSize];
    CustomFieldLabel(n - FN_CUSTOM01 + 1, label, sizeof label);
    PrintMsg("Invalid date given for %s code.  %s\n", label, native);
  } else {
    PrintMsg("Invalid Date Format.  [%s]\n", native);
  }
  return false;
}

// Repeats the question until the text can be stored and the value is accepted. The order matters:
// a refused text leaves `out` empty, and the short circuit keeps that from being checked as if an
// empty value had been typed.
void AskValue(int n, const char* label, char* out, int which, bool noval) {
  char line[kSwitchValueSize];
  do {
    PrintMsg("%4.4s      : ", label);
    ReadLine(line, sizeof line);
  } while (!StoreChangeText(out, line) || !AcceptChangeValue(n, out, which, noval));
}

// `text` (native) cut or padded with blanks to `width` characters.
std::string Column(const char* text, std::size_t width) {
  std::string s(text, Utf8PrefixOfChars(text, width));
  std::size_t chars = Utf8CharCount(s);
  // Padding here counts characters, where a printf width counts bytes: Müller is 6 characters in 7
  // bytes and gets 26 blanks for a width of 32, so the next column stays aligned.
  if (chars < width) s.append(width - chars, ' ');
  return s;
}

}  // namespace

void SplitChange(const char* value, char* field, char* from, char* to, std::size_t size) {
  const char* rest = SplitItem(field, size, value, ',');
  rest = SplitItem(from, size, rest, ',');
  SplitItem(to, size, rest, ',');
}

bool StoreChangeText(char* out, const char* native) {
  return StoreEntryTextMsg(out, kChangeTextSize, native);
}

void ChgSwitch(const char* value) {
  ChangeTable& table = g_chgRun.table;
  if (table.count >= kMaxChanges)
    FatalMsg(kExitTooManyChanges, StdOut, "\nToo Many /chg switches.  Only %d allowed.\n",
             kMaxChanges);
  char field[kSwitchValueSize], from[kSwitchValueSize], to[kSwitchValueSize];
  SplitChange(value, field, from, to, kSwitchValueSize);
  // Stays -1 for an empty name, and FindField gives a negative number for a refused one, so one
  // test below covers both.
  int n = -1;
  if (field[0] == '\0') {
    PrintMsg("No FIELD NAME was found. (%s)\n", value);
  } else {
    if (g_program.debug) PrintMsg("Field is: %s\n", field);
    n = FindField(field, NotForChange, StdOut);
  }
  if (g_program.debug) {
    PrintMsg("From is: %s\n", from);
    PrintMsg("To   is: %s\n\n", to);
  }
  // The first free slot is filled in place, but it joins the table when count is raised at the
  // end, after the checks.
  ChangeEntry& e = table.entry[table.count];
  std::memset(&e, 0, sizeof e);
  // A From or To that cannot be stored as given is refused like a malformed
  // /chg: cut or with '?' in place of a character it would change the wrong
  // profiles or store the wrong value.
  if (n < 0 || !StoreChangeText(e.from, from) || !StoreChangeText(e.to, to)) {
    PrintChangeHelp();
    UsageError();
  }
  e.field = static_cast<int16_t>(n);
  ++table.count;
}

bool AcceptChangeValue(int n, char* text, int which, bool noval) {
  // The star means match-all in From alone; a To of * goes on to the checks like other text. It is
  // tested first because it is not a date and a date field would refuse it.
  if (which == kFromValue && std::strcmp(text, "*") == 0) return true;
  if (!DateValueParses(n, text)) return false;
  if (which == kFromValue && noval) return true;
  return ValidateFieldValue(n, text, which, StdOut) == kCheckValid;
}

bool CheckChanges(ChangeTable& table, bool noval) {
  bool allPassed = true;
  for (int i = 0; i < table.count; ++i) {
    ChangeEntry& e = table.entry[i];
    if (!AcceptChangeValue(e.field, e.from, kFromValue, noval)) {
      LogMsg(StdOut, "Invalid From value in CHG switch.");
      allPassed = false;
    }
    if (!AcceptChangeValue(e.field, e.to, kToValue, noval)) {
      LogMsg(StdOut, "Invalid To value in CHG switch.");
      allPassed = false;
    }
  }
  return allPassed;
}

int AskForChanges(ChangeTable& table, bool noval) {
  PrintMsg("\nPlease enter the information to change.  Leave Field name blank when done.\n");
  char line[kSwitchValueSize];
  while (table.count < kMaxChanges) {
    PrintMsg("\nField name: ");
    ReadLine(line, sizeof line);
    if (line[0] == '\0') break;
    int n = FindField(line, NotForChange, StdOut);
    // A refused name uses up no slot: the same entry is cleared and filled on a later round.
    if (n < 0) continue;
    ChangeEntry& e = table.entry[table.count];
    std::memset(&e, 0, sizeof e);
    e.field = static_cast<int16_t>(n);
    AskValue(n, "From", e.from, kFromValue, noval);
    AskValue(n, "To", e.to, kToValue, noval);
    ++table.count;
  }
  return table.count;
}

bool ShowChanges(ChangeTable& table, bool typed, bool confirm) {
  if (typed) {
    ClearScreen();
    PrintMsg("                     Quillon Change Profile Fields Utility\n\n");
  }
  PrintMsg("Field Name   From Value                       To Value\n");
  PrintMsg("------------ -------------------------------- --------------------------------\n");
  for (int i = 0; i < table.count; ++i) {
    ChangeEntry& e = table.entry[i];
    if (e.field == FN_INUSE) g_chgRun.inUseSelected = true;
    if (e.field == FN_COMMENT) g_chgRun.commentSelected = true;
    // Kept at the same index as the entry, because ApplyChanges pairs valueKind[i] with
    // table.entry[i]; the table must not be reordered after this.
    g_chgRun.valueKind[i] = FieldValueKind(e.field);
    // This can rewrite the text in place, so the columns are built afterwards and show the form
    // that will be compared and stored.
    NormalizeFieldValue(e.field, e.from, sizeof e.from, &e.fromValue);
    NormalizeFieldValue(e.field, e.to, sizeof e.to, &e.toValue);
    std::string from = Column(NativeCopy(e.from).c_str(), 32);
    std::string to = Column(NativeCopy(e.to).c_str(), 32);
    PrintMsg("%-12.12s %s %s\n", FieldName(e.field), from.c_str(), to.c_str());
  }
  if (g_program.debug) {
    PrintMsg("In Use  selected: %d\n", g_chgRun.inUseSelected ? 1 : 0);
    PrintMsg("Comment selected: %d\n", g_chgRun.commentSelected ? 1 : 0);
  }
  PrintMsg("\n");
  if (!confirm) return true;
  return AskYesNo("    Confirm to make these changes. ") == 1;
}
