// Building and checking the change table: the /chg switch, the typed
// entry, the checks of From and To values, and the change table shown
// before anything is changed.
#pragma once

#include <cstddef>

#include "change/chg_state.h"

// The /chg switch handler (called as each /chg is met on the command line):
// splits the value into field, From and To, looks the field up and adds the
// change. ENDS THE RUN: a sixteenth change (FatalMsg, exit code 10); an
// empty or refused field name, or a From or To that StoreChangeText refuses
// (the help lines and the usage text, exit 1).
void ChgSwitch(const char* value);

// Splits a /chg value (native) at commas: field name before the first,
// From up to the second, To up to the third comma or the end; anything
// after a third comma is ignored and a missing part is empty.
void SplitChange(const char* value, char* field, char* from, char* to, std::size_t size);

// Stores a typed or switch text (native) as a change text (internal). A text
// of more than 80 characters, or one with a character the internal set
// cannot hold (or bytes that are not UTF-8), is refused with a message on
// the screen and `out` left empty. True when stored.
bool StoreChangeText(char* out, const char* native);

// Whether a From (which = 1) or To (which = 2) value, internal, is
// accepted for field n: From "*" always; a date field's value must parse in
// the dataset's DateFormat (an empty text is "no date"), also under /noval,
// else "Invalid Date Format.  [%s]\n" ("Invalid date given for %s code.
// %s\n" with the label for a custom date field); then, unless it is a From value
// under /noval, ValidateFieldValue (messages on the screen).
bool AcceptChangeValue(int n, char* text, int which, bool noval);

// Checks every /chg change (all of them, even after a failure), writing
// "Invalid From value in CHG switch." / "Invalid To value in CHG switch."
// for each refused value. True when all passed.
bool CheckChanges(ChangeTable& table, bool noval);

// Asks for the changes on the screen until an empty field name or 15
// changes; each value is asked again until it is accepted. Returns the
// number of changes entered.
int AskForChanges(ChangeTable& table, bool noval);

// Brings every From and To to its stored form (numbers and dates also into
// fromValue / toValue), notes the InUse and Comment selections and the value
// kinds in the run state, prints the change table (after a cleared screen
// and a title when the changes were typed) and, when `confirm`, asks for
// confirmation. True when the run goes on.
bool ShowChanges(ChangeTable& table, bool typed, bool confirm);
