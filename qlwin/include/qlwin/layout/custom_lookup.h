// Custom-field lookup record: engine table 5, 140 bytes.
// Key 1 = (field number, qualifier, value), key 3 = (field number, value,
// qualifier); both unique over the same three fields, compared bytewise.
// Key 3 puts all qualifiers of one value next to each other, so that a failed
// EngGetEqual with a zero qualifier followed by EngGetGreater lands on the
// first entry of that field and value.
#pragma once

#include "qlwin/layout/coding.h"

namespace layout::custom_lookup {

constexpr uint16_t kSize = 140;

constexpr Field kValue        {0,   11};  // stored value: text + NUL (normalised) or 4-byte number/date
constexpr Field kDescription  {11,  51};  // description, 50 characters + NUL
constexpr Field kQualifier    {62,  11};  // value of the qualifying custom field
constexpr Field kReserved73   {73,  66};  // zero
constexpr Field kFieldNumber  {139, 1};   // u8 custom field number 1..16

static_assert(kFieldNumber.offset + kFieldNumber.width == kSize);

}  // namespace layout::custom_lookup
