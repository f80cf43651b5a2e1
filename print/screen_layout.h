// The screen layout table of a screen definition: 41 entries of 9 bytes, one
// per print field 0..40, each three positions (label, value, description) of
// 3 bytes (column, row, screen). The screen byte is 0 when the item is not
// shown, 162 when it belongs to the additional-information screen, and any
// other value for the main screen.
#pragma once

#include <cstdint>

constexpr int kPrintFieldCount = 41;
constexpr uint8_t kScreenHidden = 0;
constexpr uint8_t kScreenAddInfo = 162;

struct ScreenPos {
  uint8_t column = 0, row = 0, screen = kScreenHidden;
  bool shown() const { return screen != kScreenHidden; }
};

struct FieldLayout {
  ScreenPos label, value, description;
};

// Entry `field` (0..40) of the layout table of the screen definition record
// `screenDef` (the whole record as read from the engine).
FieldLayout ScreenFieldLayout(const unsigned char* screenDef, int field);

// Page row of a shown position: row + 1, plus 24 on the
// additional-information screen. May lie outside the page (PlaceText then
// places nothing).
int PageRowOf(const ScreenPos& pos);
