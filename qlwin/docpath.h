// EngBuildDocPath (qlwin/qlwin.h) over the dataset's path rules
// (qlwin/docpath_rule.h), and the helpers the OAM shares with it.
#pragma once

#include <string>

#include "qlwin/docpath_rule.h"

// The rule in force for a setting: the stored text, or the default when it is
// missing or empty.
std::string DocPathRuleSetting(PathRuleKind kind);

// The values a rule may use, taken from a 573-byte profile record. The views
// point into the record.
DocPathValues DocPathValuesOf(const void* profile);
