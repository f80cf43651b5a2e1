/*
 * Checks the page image and the decoding of screen entries into page positions. The page tests
 * clear a PageImage, place text inside and outside its bounds and compare whole rows with their
 * newline, so a shifted or lost terminator fails. The layout test writes nine-byte entries into a
 * zeroed screen record and follows them to page rows.
 */
#include "print/page_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qlwin/layout/screen.h"
#include "print/screen_layout.h"

namespace {

std::string Row(const PageImage& page, int row) { return PageRow(page, row); }

TEST(PageImage, ClearedRowsAreSeventyEightBlanksAndANewline) {
  PageImage page;
  // Filled with x first, so that a text column ClearPage misses cannot pass as a blank.
  std::memset(page.bytes, 'x', sizeof page.bytes);
  ClearPage(page);
  for (int r = 0; r < kPageRows; ++r)
    EXPECT_EQ(Row(page, r), std::string(78, ' ') + "\n") << "row " << r;
}

TEST(PageImage, TextIsCutAtColumn77AndNeverLeavesThePage) {
  struct Case {
    int row, column;
    const char* text;
    std::string expectRow;  // text columns of the row afterwards
  } cases[] = {
      {3, 0, "abc", "abc" + std::string(75, ' ')},
      {3, 75, "abcdef", std::string(75, ' ') + "abc"},
      {3, 77, "XY", std::string(77, ' ') + "X"},
      {3, 78, "XY", std::string(78, ' ')},
      {3, 200, "XY", std::string(78, ' ')},
      {3, -1, "XY", std::string(78, ' ')},
  };
  // Text columns run from 0 to 77: abcdef at 75 keeps abc, in 75, 76 and 77. At column -1 nothing
  // is placed; the Y of XY does not appear at column 0.
  for (const Case& c : cases) {
    PageImage page;
    ClearPage(page);
    PlaceText(page, c.row, c.column, c.text);
    EXPECT_EQ(Row(page, c.row), c.expectRow + "\n") << "column " << c.column;
    // The row below must stay blank, which catches text running on past the newline.
    EXPECT_EQ(Row(page, c.row + 1), std::string(78, ' ') + "\n");
  }
}

TEST(PageImage, RowsOutsideThePagePlaceNothing) {
  PageImage page, clean;
  ClearPage(page);
  ClearPage(clean);
  PlaceText(page, -1, 0, "abc");
  PlaceText(page, kPageRows, 0, "abc");
  PlaceText(page, 255 + 25, 0, "abc");
  EXPECT_EQ(0, std::memcmp(page.bytes, clean.bytes, sizeof page.bytes));
}

TEST(PageImage, PlacingWritesOverEarlierTextButNoTerminator) {
  PageImage page;
  ClearPage(page);
  PlaceText(page, 1, 2, "Document");
  // Document starts at column 2, so xy at 4 replaces its c and u.
  PlaceText(page, 1, 4, "xy");
  EXPECT_EQ(Row(page, 1), "  Doxyment" + std::string(68, ' ') + "\n");
}

TEST(ScreenLayout, EntriesAreReadFromByteNineAndMappedToPageRows) {
  unsigned char screen[layout::screen::kSize] = {};
  // Each triple is column, row and a third byte. Row 2 gives page row 3; in entry 40, row 11 with
  // third byte 162 gives 36, while third byte 7 adds no 24.
  const unsigned char entry5[9] = {10, 2, 1, 30, 2, 1, 50, 23, 1};
  std::memcpy(screen + 9 + 5 * 9, entry5, 9);
  const unsigned char entry40[9] = {0, 0, 0, 4, 11, 162, 1, 1, 7};
  std::memcpy(screen + 9 + 40 * 9, entry40, 9);

  FieldLayout f5 = ScreenFieldLayout(screen, 5);
  EXPECT_EQ(f5.label.column, 10);
  EXPECT_EQ(PageRowOf(f5.label), 3);
  EXPECT_EQ(f5.value.column, 30);
  // Row 23 of the main screen lands on page row 24: the first row of the
  // additional-information part, printed only with /add.
  EXPECT_EQ(PageRowOf(f5.description), 24);

  FieldLayout f40 = ScreenFieldLayout(screen, 40);
  EXPECT_FALSE(f40.label.shown());
  EXPECT_TRUE(f40.value.shown());
  EXPECT_EQ(PageRowOf(f40.value), 11 + 1 + 24);
  EXPECT_EQ(PageRowOf(f40.description), 2);

  EXPECT_FALSE(ScreenFieldLayout(screen, 0).value.shown());
}

}  // namespace
