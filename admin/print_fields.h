// The 41 print fields a screen definition places (label, value and
// description positions each), by number, with the CSV name of each.
#pragma once

constexpr int kPrintFieldCount = 41;

// Name of print field n (0..40): the profile column it shows (DocNumber,
// author, ... CompoundNumber) for fields 0-37, then filesize, comment and
// retention.
const char* PrintFieldName(int n);
// True for the fields 0-37, whose value is a profile field (the screen's
// default profile holds a default for them).
bool PrintFieldIsProfileField(int n);
