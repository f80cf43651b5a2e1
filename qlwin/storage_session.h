// State of the storage code for the open dataset: the resolved storage root,
// the strings and control-record facts it needs. All of it is dropped by
// StorageSessionReset (at close).
#pragma once

#include <cstdint>
#include <string>

#include "qlwin/storage_root.h"

// The settings below are read once per open dataset (as the engine reads its
// own); StorageSessionSettingsChanged, called when this process changes a
// setting, makes them be read again.
void StorageSessionSettingsChanged();

// A number that changes whenever what is read once per session may have
// changed (StorageSessionSettingsChanged, StorageSessionReset): caches of
// settings outside this file keep the number they were filled under.
uint64_t StorageSessionGeneration();

// The storage root of the open dataset, resolved on first use. Null with *rc
// set (a positive C error number) when the directory cannot be resolved.
const StorageRoot* StorageSessionRoot(int* rc);

// True when the dataset asks for files that survive power loss
// (synchronous = FULL): copies are fsynced with their directory.
bool StorageDurableFiles();

// Texts of the strings file, with the letters used before it is read as
// fallbacks: 3630 "yes" (index flags), 3659 Internal, 3660 External.
struct StorageStrings {
  std::string yes, internal, external;
};
const StorageStrings& StorageSessionStrings();

// True when custom field n (1..16) holds text (its type letter in the control
// record equals string 3666). Without a control record every field whose bytes
// read as text counts.
bool StorageCustomIsText(int n, const char* value11);

// Forgets everything above (the dataset is closing).
void StorageSessionReset();
