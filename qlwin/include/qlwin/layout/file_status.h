// The 30-byte file status block that the OAM file-information requests
// (operations 7 and 8) fill, and that LocalFileInfo fills from the
// operating system the same way. Integers little-endian (coding.h); a value
// wider than its field is cut to its low bits.
#pragma once

#include "qlwin/layout/coding.h"

namespace layout::file_status {

constexpr uint16_t kSize = 30;

constexpr Field kDevice    {0,  2};
constexpr Field kInode     {2,  2};
constexpr Field kMode      {4,  2};   // kModeRegular / kModeDirectory bits
constexpr Field kLinks     {6,  2};
constexpr Field kUser      {8,  2};
constexpr Field kGroup     {10, 2};
constexpr Field kRawDevice {12, 2};
constexpr Field kSize32    {14, 4};   // u32 size in bytes
constexpr Field kAccess    {18, 4};   // u32 seconds since 1 January 1970
constexpr Field kModified  {22, 4};
constexpr Field kChanged   {26, 4};

constexpr uint16_t kModeRegular = 0x8000;
constexpr uint16_t kModeDirectory = 0x4000;

static_assert(kChanged.offset + kChanged.width == kSize);

}  // namespace layout::file_status
