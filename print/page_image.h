// The profile page: a text image of 36 rows of 80 bytes. Columns 0-77 hold
// text, byte 78 of each row is a newline and byte 79 its terminator, so each
// row prints as exactly 78 characters. Rows 0-23 are the main screen (row 0
// the title), rows 24-35 the additional-information screen.
//
// The image holds text in the internal (single-byte) character set, one byte
// per column, so that every column of the screen definition is one column of
// the page whatever the characters are; rows are converted to native only
// when they are printed (PageRowNative).
#pragma once

#include <cstddef>
#include <string>

constexpr int kPageRows = 36;
constexpr int kPageRowBytes = 80;
constexpr int kPageTextColumns = 78;  // columns 0..77
constexpr int kMainScreenRows = 24;   // rows 0..23
constexpr int kAddInfoFirstRow = 24;  // rows 24..35

struct PageImage {
  char bytes[kPageRows * kPageRowBytes];
};
static_assert(sizeof(PageImage) == 2880);

// Every text column a space, every row ended by "\n" and a terminator.
void ClearPage(PageImage& page);

// Writes the characters of the terminated `text` over the page from
// (row, column) on, never its terminator. Characters that would land past
// column 77 are dropped, and a row or column outside the page places
// nothing: the image is never written outside its 2880 bytes, and the row
// ends are never overwritten.
void PlaceText(PageImage& page, int row, int column, const char* text);

// Row `row` as placed: 78 text columns and its newline ("%s" of the row).
const char* PageRow(const PageImage& page, int row);
