// Workstation record: engine table 10, 264 bytes, key 1 = ID (unique).
#pragma once

#include "qlwin/layout/coding.h"

namespace layout::workstation {

constexpr uint16_t kSize = 264;

constexpr Field kId           {0,   128};  // workstation ID (our choice: up to 127 characters + NUL)
constexpr Field kDirectory    {128, 69};   // the workstation's directory, 68 characters + NUL
constexpr Field kReserved197  {197, 67};   // not interpreted

static_assert(kReserved197.offset + kReserved197.width == kSize);

}  // namespace layout::workstation
