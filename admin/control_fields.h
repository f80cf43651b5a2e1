// The named settings `QLAdmin set` and `QLAdmin show` handle: fields of the
// control record (dateformat, code, security, versions, customNN.type,
// .required, .validated, .qualifier, .alias) and the engine's own settings
// (storage_root, location_rule, file_rule, commit, synchronous,
// group_writes, group_ms).
#pragma once

#include <string>
#include <vector>

// Applies NAME=VALUE to the control record in `control` (395 bytes) when
// NAME is a control-record field. Returns 1 when it is one and the value was
// taken, 0 when NAME is no control-record field, -1 when the value is
// refused (*why).
int SetControlField(unsigned char* control, const std::string& name, const std::string& value,
                    std::string* why);

// Every control-record field as NAME=VALUE lines, in a fixed order.
std::vector<std::string> ShowControlFields(const unsigned char* control);

// The engine settings, by name.
const std::vector<std::string>& EngineSettingNames();
