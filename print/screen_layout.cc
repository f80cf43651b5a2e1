/*
 * Turns the packed positions of a screen definition into ScreenPos values, and those into page
 * rows.
 */
#include "print/screen_layout.h"

#include "qlwin/layout/screen.h"
#include "print/page_image.h"

// The header repeats these two layout constants, and a difference stops the build.
static_assert(kPrintFieldCount == layout::screen::kFieldCount);
static_assert(kScreenAddInfo == layout::screen::kScreenAdditional);

FieldLayout ScreenFieldLayout(const unsigned char* screenDef, int field) {
  auto pos = [&](layout::screen::Item item) {
    layout::screen::Position p =
        layout::screen::GetPosition(screenDef, field, item);
    return ScreenPos{p.column, p.row, p.screen};
  };
  return FieldLayout{pos(layout::screen::kLabel), pos(layout::screen::kValue),
                     pos(layout::screen::kDesc)};
}

// Row 0 becomes page row 1 on the main screen and 25 on the additional one.
int PageRowOf(const ScreenPos& pos) {
  return pos.row + 1 + (pos.screen == kScreenAddInfo ? kAddInfoFirstRow : 0);
}
