// Dry runs: the program goes through every document exactly as it would,
// with the same checks and refusals, shows and logs what it would do, and
// changes nothing. The writes of the library check DryRun() and leave the
// dataset alone; the dataset itself is opened read-only (EngSetReadOnly), so
// a write that was missed fails instead of changing anything.
#pragma once

// Turned on by the program skeleton for /dry, before the dataset is opened.
void SetDryRun(bool on);
bool DryRun();

// The first line of a dry run's screen and logs.
constexpr const char* kDryRunLine = "Dry run: nothing is changed.";

// QL_update, or 0 in a dry run (nothing is written; whether another user
// changes the record before a real run is a race no rehearsal can tell).
int UpdateRecord(int table, const void* asRead, const void* changed);
