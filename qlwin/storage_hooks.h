// Hooks of the storage code that the engine core calls, beyond the three that
// qlwin/store.h declares (StorageOnOpen, StorageOnProfileDelete, StorageOnClose).
#pragma once

#include <cstdint>
#include <string>

// Checks a setting value before EngSetSetting stores it: location_rule and
// file_rule must parse as path rules (qlwin/docpath_rule.h). True for valid
// values and for names this code does not own; false with a reason in why.
bool StorageCheckSetting(const std::string& name, const std::string& value, std::string* why);

// Inside the write operation that changed profile doc or its comment: when doc
// is in the text index, its entry is rebuilt from the record as it is now.
// Never fails the write (an indexing failure leaves the old entry).
void StorageOnProfileChanged(uint32_t doc);
