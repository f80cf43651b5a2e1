// Screen definition record: engine table 20, 989 bytes, key 1 = code (unique).
//
// The layout table at byte 9 holds 41 entries of 9 bytes, one per print
// field 0..40; each entry is three positions (label, value, description) of
// three bytes: column, row, screen. Screen byte 0 = not shown, 0xA2 = the
// additional-information screen, any other value = the main screen.
// The screen's default profile (a whole profile record) is at byte 388.
#pragma once

#include "qlwin/layout/coding.h"
#include "qlwin/layout/profile.h"

namespace layout::screen {

constexpr uint16_t kSize = 989;

constexpr Field kCode            {0,   9};    // screen code, 8 characters + NUL
constexpr Field kLayoutTable     {9,   369};  // 41 x 9 bytes
constexpr Field kReserved378     {378, 10};   // not interpreted
constexpr Field kDefaultProfile  {388, 573};  // profile record of defaults
constexpr Field kReserved961     {961, 28};   // not interpreted

constexpr int kFieldCount = 41;
constexpr int kEntrySize = 9;
constexpr uint8_t kScreenHidden = 0;
constexpr uint8_t kScreenAdditional = 0xA2;

enum Item { kLabel = 0, kValue = 1, kDesc = 2 };

// One position of one print field.
struct Position {
  uint8_t column;
  uint8_t row;
  uint8_t screen;
};

inline Position GetPosition(const void* rec, int field, Item item) {
  const uint8_t* p = static_cast<const uint8_t*>(rec) + kLayoutTable.offset +
                     field * kEntrySize + item * 3;
  return Position{p[0], p[1], p[2]};
}
inline void PutPosition(void* rec, int field, Item item, Position pos) {
  uint8_t* p = static_cast<uint8_t*>(rec) + kLayoutTable.offset + field * kEntrySize + item * 3;
  p[0] = pos.column;
  p[1] = pos.row;
  p[2] = pos.screen;
}

static_assert(kLayoutTable.width == kFieldCount * kEntrySize);
static_assert(kDefaultProfile.width == profile::kSize);
static_assert(kReserved961.offset + kReserved961.width == kSize);

}  // namespace layout::screen
