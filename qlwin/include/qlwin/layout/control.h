// Control record of a dataset: 395 bytes, one per dataset (EngReadControl).
// Fields not named by the system are reserved (zero) and carried unchanged.
#pragma once

#include "qlwin/layout/coding.h"

namespace layout::control {

constexpr uint16_t kSize = 395;

constexpr Field kReserved0       {0,   18};  // not interpreted
constexpr Field kSecurityMode    {18,  4};   // SecurityMode letter string (3 characters + NUL)
constexpr Field kDatasetCode     {22,  9};   // dataset code, 8 characters + NUL
constexpr Field kDateFormat      {31,  33};  // DateFormat, e.g. "0MM/DD/YY" (our width: 32 + NUL)
constexpr Field kReserved64      {64,  80};  // not interpreted
constexpr Field kValidatedMask   {144, 4};   // u32: bit n-1 = custom field n is looked up
constexpr Field kRequiredMask    {148, 4};   // u32: bit n-1 = custom field n must have a value
constexpr Field kCustomType1     {152, 1};   // type letter of custom field n at 151 + n
constexpr Field kReserved168     {168, 1};   // not interpreted
constexpr Field kQualifier1      {169, 1};   // u8 qualifier field of custom field n at 168 + n
constexpr Field kReserved185     {185, 1};   // not interpreted
constexpr Field kAlias1          {186, 1};   // u8 alias field of custom field n at 185 + n
constexpr Field kReserved202     {202, 20};  // not interpreted
constexpr Field kVersionsFlag    {222, 2};   // versions flag letter + NUL
constexpr Field kReserved224     {224, 171}; // not interpreted

// Per custom field n (1..16).
constexpr Field CustomType(int n) { return Nth(kCustomType1, n - 1); }
constexpr Field Qualifier(int n) { return Nth(kQualifier1, n - 1); }
constexpr Field Alias(int n) { return Nth(kAlias1, n - 1); }

static_assert(CustomType(16).offset == 167);
static_assert(Qualifier(16).offset == 184);
static_assert(Alias(16).offset == 201);
static_assert(kReserved224.offset + kReserved224.width == kSize);

}  // namespace layout::control
