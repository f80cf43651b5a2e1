/*
 * Builds the profile page in one flat buffer; ClearPage must come first, because PlaceText writes
 * text columns only and PageRow's string ends at the terminator ClearPage stored.
 */
#include "print/page_image.h"

#include <cstring>

void ClearPage(PageImage& page) {
  std::memset(page.bytes, ' ', sizeof page.bytes);
  for (int r = 0; r < kPageRows; ++r) {
    page.bytes[r * kPageRowBytes + kPageTextColumns] = '\n';
    page.bytes[r * kPageRowBytes + kPageTextColumns + 1] = '\0';
  }
}

void PlaceText(PageImage& page, int row, int column, const char* text) {
  if (text == nullptr || row < 0 || row >= kPageRows || column < 0) return;
  char* line = page.bytes + row * kPageRowBytes;
  // Text placed at column 75 keeps three characters, in columns 75 to 77.
  for (int c = column; c < kPageTextColumns && *text != '\0'; ++c, ++text)
    line[c] = *text;
}

const char* PageRow(const PageImage& page, int row) {
  return page.bytes + row * kPageRowBytes;
}
