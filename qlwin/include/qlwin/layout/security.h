// Security group record: engine table 8, 115 bytes, key 1 = code (unique).
#pragma once

#include "qlwin/layout/coding.h"

namespace layout::security {

constexpr uint16_t kSize = 115;

constexpr Field kCode         {0,  9};   // group code, 8 characters + NUL
constexpr Field kDescription  {9,  41};  // description (our choice: 40 characters + NUL)
constexpr Field kReserved50   {50, 65};  // not interpreted

static_assert(kReserved50.offset + kReserved50.width == kSize);

}  // namespace layout::security
