// The change of one document: ChangeDocument (the routine of the document
// walk), ApplyChanges / ApplyChange / ChgStrFld (the changes on the record)
// and LogChg (one success-log line per changed field).
#pragma once

#include "change/chg_state.h"
#include "lib/profile/profile_record.h"

// The ProfileRoutine of the walk. Skips a document in use unless InUse is
// among the changes (counted as passed over); reads the comment with its
// edit lock when Comment is; applies the changes; when one applied writes
// the profile with UpdPro (moving the files when the path rules give a new
// place) and logs every changed field; writes the comment back. Counts the
// document: changed, unchanged (no change applied) or failed (a comment
// that could not be read or written, a failed UpdPro). Always 0.
int ChangeDocument(ProfileRecord* profile, void* context);

// Applies the change table in order (Location and File only on profiles
// whose status is string 688). True when at least one change applied.
bool ApplyChanges(ProfileRecord* profile);

// One change by the field's value kind (`kind`): code and custom text
// fields match From exactly, numbers and dates by value, text fields by
// ChgStrFld; From "*" matches everything. True when it applied (also when
// the new value equals the old one).
bool ApplyChange(const ChangeEntry& entry, int kind, ProfileRecord* profile);

// Text change of `field` (length bytes): with matchAll, or From and the
// current value both empty, the field becomes To; else the first occurrence
// of From (case-sensitive) is replaced by To. Cut to length - 1. True when
// applied.
bool ChgStrFld(char* field, const char* from, const char* to, int length, bool matchAll);

// The success-log lines of one changed profile: LogChg for every field that
// can differ between `old` and `changed` (the fields of the change table,
// Location and File), in field-table order; with /debug for every field.
void LogChanges(ProfileRecord* old, ProfileRecord* changed);

// FieldRoutine: when field n differs between `old` and `changed`, writes
// "Doc: %ld Field: %s  Changed from: %s to %s" to the success log.
void LogChg(int n, int length, ProfileRecord* old, ProfileRecord* changed, void* context);
