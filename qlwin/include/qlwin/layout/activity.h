// Activity record: engine table 21, 48 bytes,
// key 1 = (document number, time), duplicates in the order written.
// The engine writes one for every profile insert, update and delete, new
// version and comment write.
#pragma once

#include "qlwin/layout/coding.h"

namespace layout::activity {

constexpr uint16_t kSize = 48;

constexpr Field kDocNumber  {0,  4};   // u32 document number
constexpr Field kTime       {4,  4};   // u32 seconds since 1 January 1970 (UTC)
constexpr Field kUser       {8,  9};   // user code, 8 characters + NUL
constexpr Field kText       {17, 29};  // activity text, 28 characters + NUL
constexpr Field kVersion    {46, 2};   // u16 version number

static_assert(kVersion.offset + kVersion.width == kSize);

}  // namespace layout::activity
