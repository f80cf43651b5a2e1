// The sixteen custom fields: their definitions in the dataset's control
// record, their stored forms in the profile (11 bytes) and the conversions
// between typed text and stored form.
#pragma once

#include <cstddef>
#include <cstdint>
#include "lib/console/stream.h"

#include "lib/profile/profile_record.h"
#include "qlwin/string_numbers.h"

constexpr int kCustomFieldCount = 16;
constexpr size_t kCustomValueSize = 11;  // stored form of one custom field
constexpr size_t kCustomTextMax = 10;    // characters of a text value

// The type letters and labels: kStrCustom* (qlwin/string_numbers.h).

// The control record passed to these routines: the 395 bytes ReadControl
// returns (fields in qlwin/layout/control.h). A null `control` means
// "read it now" (ReadControl).
using ControlBytes = const void*;

// The dataset's DateFormat (control byte 31), NUL-terminated.
const char* DatasetDateFormat(ControlBytes control = nullptr);

// Byte 308 + 11 * (n - 1) of `record` for n = 1..16, else nullptr.
char* CustomFieldAddress(int n, ProfileRecord* record);
const char* CustomFieldAddress(int n, const ProfileRecord* record);

// Bit n - 1 of the required / validated masks (false for n outside 1..16).
bool CustomFieldRequired(int n, ControlBytes control = nullptr);
bool CustomFieldValidated(int n, ControlBytes control = nullptr);

// Kind of custom field n from its type letter: string 3666 -> 1 (text),
// 3667 -> 3 (date), 3668 -> 2 (number); no match writes "The type of the
// custom field %d (%c) is not known." on `err` (when given) and gives 0.
int CustomFieldKind(int n, ControlBytes control, Stream* err);

// Qualifier and alias field numbers of custom field n (0 = none).
int CustomFieldQualifier(int n, ControlBytes control = nullptr);
int CustomFieldAlias(int n, ControlBytes control = nullptr);

// Label of custom field n (string 9 + n), native, into out.
void CustomFieldLabel(int n, char* out, size_t outSize);

// Clears the 11-byte `target` and stores native `text` as custom field n:
// text: up to 10 characters, to internal, EngNormalizeKey; number: decimal
// value (leading blanks and sign accepted, stops at the first non-digit);
// date: ParseDate with DateFormat, failure prints "Invalid date given for %s
// code.  %s\n" on the screen and gives 200; unknown kind: 200. Else 0.
int PackCustomValue(char* target, int n, const char* text,
                    ControlBytes control, Stream* err);

// Renders the stored value of custom field n, native, into out (outSize
// bytes): text converted copy, number signed decimal, date FormatDate;
// unknown kind: empty text and 200. Else 0.
int FormatCustomValue(char* out, size_t outSize, int n, const char* stored,
                      ControlBytes control, Stream* err);

// Brings a value typed for field n (internal, up to `size` - 1 characters)
// to its stored text form in place: code fields upper-cased (through
// native), number values rewritten in decimal (*number gets the value),
// date values parsed by DateFormat and re-formatted (*number gets the
// PackedDate, 0 and an empty text when it does not parse); text kept as
// typed. "*" is never altered. `number` may be null.
void NormalizeFieldValue(int n, char* value, size_t size, int32_t* number);
