// Version record: engine table 15, 159 bytes,
// key 1 = (document number, version number), unique.
#pragma once

#include "qlwin/layout/coding.h"

namespace layout::version {

constexpr uint16_t kSize = 159;

constexpr Field kDocNumber    {0,  4};   // u32 document number
constexpr Field kVersion      {4,  2};   // u16 version number
constexpr Field kFile         {6,  69};  // file name of this version, 68 characters + NUL
constexpr Field kUser         {75, 9};   // user code, 8 characters + NUL
constexpr Field kDate         {84, 4};   // PackedDate
constexpr Field kDescription  {88, 71};  // description, 70 characters + NUL

static_assert(kDescription.offset + kDescription.width == kSize);

}  // namespace layout::version
