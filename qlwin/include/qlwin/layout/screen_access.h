// Screen access code record: engine table 7, 101 bytes, key 1 = code (unique).
#pragma once

#include "qlwin/layout/coding.h"

namespace layout::screen_access {

constexpr uint16_t kSize = 101;

constexpr Field kCode         {0,  5};   // code, 4 characters + NUL
constexpr Field kDescription  {5,  41};  // description (our choice: 40 characters + NUL)
constexpr Field kReserved46   {46, 55};  // not interpreted

static_assert(kReserved46.offset + kReserved46.width == kSize);

}  // namespace layout::screen_access
