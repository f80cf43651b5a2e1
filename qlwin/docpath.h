// EngBuildDocPath (qlwin/qlwin.h) over the dataset's path rules
// (qlwin/docpath_rule.h), and the helpers the OAM shares with it.
#pragma once

#include <string>

#include "qlwin/docpath_rule.h"

// The rule in force for a setting: the stored text, or the default when it is
// missing or empty.
std::string DocPathRuleSetting(PathRuleKind kind);

// Bits of the profile fields a rule uses (the numbers are always there).
constexpr uint32_t PathFieldBit(PathRule::Field f) { return 1u << static_cast<unsigned>(f); }
constexpr uint32_t PathCustomBit(int n) { return 1u << (8 + n); }  // n = 1..16
constexpr uint32_t kAllPathFields = ~0u;
// The fields `rule` uses.
uint32_t PathRuleFields(const PathRule& rule);

// The values a rule may use, taken from a 573-byte profile record. The views
// point into the record. With `fields`, only those fields are taken (the
// others stay empty).
DocPathValues DocPathValuesOf(const void* profile);
DocPathValues DocPathValuesOf(const void* profile, uint32_t fields);
