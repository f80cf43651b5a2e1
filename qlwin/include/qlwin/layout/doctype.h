// Document type record: engine table 4, 127 bytes, key 1 = code (unique).
#pragma once

#include "qlwin/layout/coding.h"

namespace layout::doctype {

constexpr uint16_t kSize = 127;

constexpr Field kCode            {0,   9};   // document type code, 8 characters + NUL
constexpr Field kDescription     {9,   33};  // description (our choice: 32 characters + NUL)
constexpr Field kRetentionDays   {42,  2};   // u16 retention day count, 0 = none
constexpr Field kRetentionAction {44,  2};   // one-character string (archive letter or other)
constexpr Field kIndexFlag       {46,  2};   // text-index flag letter + NUL
constexpr Field kReserved48      {48,  72};  // not interpreted
constexpr Field kMaxVersions     {120, 1};   // u8 maximum number of versions
constexpr Field kReserved121     {121, 6};   // not interpreted

static_assert(kReserved121.offset + kReserved121.width == kSize);

}  // namespace layout::doctype
