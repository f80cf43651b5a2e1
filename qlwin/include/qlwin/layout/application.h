// Application record: engine table 3, 505 bytes, key 1 = code (unique).
#pragma once

#include "qlwin/layout/coding.h"

namespace layout::application {

constexpr uint16_t kSize = 505;

constexpr Field kCode         {0,   9};    // application code, 8 characters + NUL
constexpr Field kDescription  {9,   33};   // description (our choice: 32 characters + NUL)
constexpr Field kReserved42   {42,  330};  // not interpreted
constexpr Field kRetrieve     {372, 2};    // retrieve-application flag letter + NUL
constexpr Field kReserved374  {374, 129};  // not interpreted
constexpr Field kIndexFlag    {503, 2};    // text-index flag letter + NUL

static_assert(kIndexFlag.offset + kIndexFlag.width == kSize);

}  // namespace layout::application
