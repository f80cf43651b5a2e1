// User record: engine table 2, 252 bytes, key 1 = code (unique).
#pragma once

#include "qlwin/layout/coding.h"

namespace layout::user {

constexpr uint16_t kSize = 252;

constexpr Field kCode        {0,   9};   // user code, 8 characters + NUL
constexpr Field kFullName    {9,   59};  // full name (our choice: up to byte 67)
constexpr Field kScreen      {68,  9};   // screen-definition code, 8 characters + NUL
constexpr Field kReserved77  {77,  95};  // not interpreted (our choice)
constexpr Field kWorkList1   {172, 4};   // u32 work-list entry i at Nth(kWorkList1, i), 0 = empty
constexpr int   kWorkListCount = 20;

constexpr Field WorkList(int i) { return Nth(kWorkList1, i); }

static_assert(kWorkList1.offset + kWorkListCount * kWorkList1.width == kSize);

}  // namespace layout::user
