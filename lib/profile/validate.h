// Checks of codes against the dataset's tables. Every check takes the code
// in the internal character set and an error stream that may be null; it
// returns 0 (valid) or 200 (not valid) and, given a stream, writes one
// message naming the code. Checks never end the program.
#pragma once

#include "lib/console/stream.h"

#include "lib/profile/custom_fields.h"
#include "lib/profile/profile_record.h"

constexpr int kCheckValid = 0, kCheckInvalid = 200;
constexpr int kSecurityListMax = 35;     // codes taken from a security list
constexpr int kStrSecurityListMode = 3652;
constexpr int kStrSecuritySuffix = 3698;  // "-" + its first letter
constexpr int kFromValue = 1, kToValue = 2;  // `which` of ValidateFieldValue

// Checks a value typed for field n. which = 1 (From): an empty text passes
// on a field with BlankFromAllowed. Then by the field's ValidationKind:
// user, application, document type, security, dataset, environment (which
// normalises `text` in place), in-use letter ("YNC", first character
// upper-cased; "In Use flag (%s) is not valid.\n"), status ("IEA"; "Status
// (%s) is not valid.\n"), custom (first 10 characters packed and checked
// without a profile); none or unknown kinds pass.
int ValidateFieldValue(int n, char* text, int which, Stream* msg);

// Table lookups, key 1, code cut to 8 characters (4 for screen access) and
// normalised. Messages: "User code (%s) is not valid.", "Application code
// (%s) is not valid.", "Document Type (%s) is not valid.", "Screen Access
// code (%s) is not valid.", "Security code (%s) is not valid." (native).
int CheckUserCode(const char* code, Stream* err);
int CheckApplicationCode(const char* code, Stream* err);
int CheckDocumentType(const char* code, Stream* err);
int CheckScreenAccessCode(const char* code, Stream* err);
int CheckSecurityGroup(const char* code, Stream* err);

// The security field: one security group, or (control byte 18 equal to
// string 3652) a blank-separated list of user and group codes, where a code
// ending in the SecuritySuffix must be a user. Messages "Security code (%s)
// is not valid." (empty list) and "Code (%s) in security field is not a
// valid user code%s." (with " or security group" for an unsuffixed code).
int CheckSecurity(const char* value, Stream* err);

// Splits a security list at blanks (at most 35 codes), cuts and marks the
// SecuritySuffix, and calls routine(code, marked, context) first to last
// (last to first when `reverse`), stopping at the first non-zero result,
// which it returns. No codes: 512.
using SecurityCodeRoutine = int (*)(const char* code, bool marked,
                                    void* context);
int SplitSecurityList(const char* value, bool reverse,
                      SecurityCodeRoutine routine, void* context);

// The own dataset's code passes without a lookup; others through table 16,
// key 2 (with the EngGetGreater step). "Dataset code (%s) is not valid.\n".
int CheckDatasetCode(const char* code, Stream* err);

// Normalises `name` in place (EngNormalizeKey), then compares it with
// strings 3654-3657, 3709-3712. "Environment name (%s) is not valid.".
int CheckEnvironmentName(char* name, Stream* err);

// Checks the stored value (11 bytes) of custom field n: alias, required,
// validated, then the lookup in table 5 by key 3 (qualified by the
// profile's qualifier field when a profile is given). "%s (%s) is not
// valid." with the label and the formatted value.
int CheckCustomValue(int n, const char* stored, const ProfileRecord* profile,
                     ControlBytes control, Stream* err);
