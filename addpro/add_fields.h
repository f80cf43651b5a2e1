// The profile-field switches of QLAddPro: their labels and widths, the
// file-derived variables they may name, and the check of a field's value,
// with the prompts that ask for a missing or invalid value at start-up.
// Values are internal; routines that ENDS THE RUN say so.
#pragma once

#include <cstddef>

#include "addpro/add_state.h"
#include "lib/console/stream.h"

// The "!" variable `text` names (without regard to case), or kNoVariable.
int FindVariable(const char* text);
const char* VariableName(int variable);
// Marks the variable's kind as used by the run.
void MarkVariableUsed(int variable, VariableUse& uses);

// The number of characters the field's stored form holds: a value longer
// than that cannot be stored as given. Custom fields of the text kind hold
// 10; number and date customs are parsed from their text (80).
int FieldWidth(int index);

// Takes the native text as the value of field `index` (value: a
// kSwitchValueSize buffer, internal afterwards). A text that cannot be
// stored as given (longer than the field, or a character the internal set
// lacks) is refused: false, value empty, the reason on `msg` ("Value longer
// than %d characters: %s...\n", "Value holds a character that cannot be
// stored: %s\n").
bool StoreFieldText(int index, char* value, const char* native, Stream* msg);

// Checks field `index` whose value (internal, a kSwitchValueSize buffer) is
// `value`, as the start-up does (prompting: a missing or invalid value of a
// field that allows it is asked for) or as each file's variables are
// (without prompting). `user` is the /user value the author falls back to.
// A failed check writes its "Invalid ..." line to the error log. The
// application and the author fall back (without /resp) to the retrieve
// application and the user; the value is then replaced. The environment is
// normalised in place. A null answer to a prompt ENDS THE RUN (exit code 1),
// so does a missing retrieve application.
bool CheckField(int index, char* value, bool prompting, const char* user);

// The workstation lookup: the record of table 10 whose ID is `id`, kept in
// g_addRun.workstation. True when found.
bool LookUpWorkstation(const char* id);

// The retrieve application's code (found once per run, from the last
// application backwards). ENDS THE RUN (exit code 1) when there is none:
// "Could not find a retrieve application.\n", or "Could not open the
// applications file.\n" when the table cannot be read.
const char* RetrieveApplication();
