// Dataset record: engine table 16, 96 bytes, key 2 = dataset code (unique).
// Table 16 has no key 1. Only the code is fixed by the system; the rest is
// our choice.
#pragma once

#include "qlwin/layout/coding.h"

namespace layout::dataset {

constexpr uint16_t kSize = 96;

constexpr Field kReserved0    {0,  5};   // not interpreted
constexpr Field kCode         {5,  9};   // dataset code, 8 characters + NUL
constexpr Field kPath         {14, 69};  // data path of that dataset, 68 characters + NUL
constexpr Field kReserved83   {83, 13};  // not interpreted

static_assert(kReserved83.offset + kReserved83.width == kSize);

}  // namespace layout::dataset
