/*
 * Cuts UTF-8 text into one-character cells and keeps them in a fixed grid that wraps long text and
 * scrolls on its last row. PendingLine gathers cells, acts on control characters and passes each
 * batch with a cursor mode to its put callback; PutText takes such a batch, stores it and reports
 * the rows that changed. Cells still pending after Feed wait for the next hand-over, so a caller
 * ends with Finish. KeyBuf stands apart as a small stack of keys.
 */
#include "lib/console/screen.h"

#include <algorithm>
#include <cstring>

#include "lib/charset/utf8.h"

bool Cell::operator==(const Cell& o) const {
  return len == o.len && std::memcmp(bytes, o.bytes, len) == 0;
}

std::vector<Cell> CellsOf(std::string_view text) {
  std::vector<Cell> cells;
  cells.reserve(text.size());
  while (!text.empty()) {
    std::size_t n = Utf8SequenceLength(text);
    // A zero length marks a malformed start; taking one byte keeps it as a cell and makes the loop
    // move on.
    if (n == 0) n = 1;
    Cell c;
    std::memcpy(c.bytes, text.data(), n);
    c.len = static_cast<std::uint8_t>(n);
    cells.push_back(c);
    text.remove_prefix(n);
  }
  return cells;
}

ScreenBuf::ScreenBuf() { Clear(); }

void ScreenBuf::Clear() {
  cells_.fill(Cell{});
  row_ = 0;
  col_ = 0;
}

// The row advance of the console: down one row, or on the last row the
// screen scrolls up one row (the top row is gone) and the whole screen is
// redrawn.
void ScreenBuf::Advance(Changed& ch) {
  // Must come before the scroll below, which overwrites the row the callback may read.
  if (on_row_left) on_row_left(row_);
  if (row_ < kRows - 1) {
    ++row_;
  } else {
    std::copy(cells_.begin() + kCols, cells_.end(), cells_.begin());
    std::fill(cells_.end() - kCols, cells_.end(), Cell{});
    ch.scrolled = true;
    ch.first = 0;
  }
}

ScreenBuf::Changed ScreenBuf::PutText(const std::vector<Cell>& text, PutMode mode) {
  Changed ch;
  ch.first = row_;
  int c = col_;
  for (const Cell& cell : text) {
    // Tested before storing, so column 80 can stand until another character comes; wrapping after
    // the store would make a full row plus a newline advance twice.
    if (c >= kCols) {
      c = 0;
      Advance(ch);
    }
    cells_[row_ * kCols + c] = cell;
    ++c;
  }
  switch (mode) {
    case kPutNewLine:
      col_ = 0;
      Advance(ch);
      break;
    case kPutContinue:
      col_ = c;
      break;
    case kPutReturn:
      col_ = 0;
      break;
    case kPutBackspace:
      // One column left of where this output left the cursor (for an empty
      // text: of where the previous output left it).
      col_ = std::max(0, std::min(c, static_cast<int>(kCols)) - 1);
      break;
  }
  ch.last = row_;
  if (ch.scrolled) ch.last = kRows - 1;
  return ch;
}

std::string ScreenBuf::RowText(int row) const {
  std::string out;
  for (int c = 0; c < kCols; ++c) out.append(at(row, c).view());
  return out;
}

std::string ScreenBuf::RowTextTrimmed(int row) const {
  int end = kCols;
  while (end > 0 && at(row, end - 1) == Cell{}) --end;
  std::string out;
  for (int c = 0; c < end; ++c) out.append(at(row, c).view());
  return out;
}

bool ScreenBuf::RowBlank(int row) const {
  for (int c = 0; c < kCols; ++c)
    if (!(at(row, c) == Cell{})) return false;
  return true;
}

bool KeyBuf::Push(char32_t key) {
  if (count_ >= kCapacity) return false;
  keys_[count_++] = key;
  return true;
}

char32_t KeyBuf::Pop() {
  if (count_ == 0) return 0;
  return keys_[--count_];
}

void PendingLine::HandOver(PutMode mode) {
  // The callback runs even with no cells, since the mode alone can move the cursor.
  put_(pending_, mode);
  pending_.clear();
}

void PendingLine::Append(const Cell& c) {
  pending_.push_back(c);
  if (static_cast<int>(pending_.size()) >= kMaxPending) HandOver(kPutContinue);
}

void PendingLine::Feed(std::string_view text) {
  for (const Cell& c : CellsOf(text)) {
    if (c.len != 1) {
      Append(c);
      continue;
    }
    switch (c.bytes[0]) {
      case 7:
        if (bell_) bell_();
        break;
      case 8:
        HandOver(kPutBackspace);
        break;
      case 9: {
        // Counts the characters pending since the last hand-over, not the
        // screen column.
        int blanks = 8 - static_cast<int>(pending_.size() % 8);
        for (int i = 0; i < blanks; ++i) Append(Cell{});
        break;
      }
      case 10:
        HandOver(kPutNewLine);
        break;
      case 13:
        HandOver(kPutReturn);
        break;
      default:
        Append(c);
    }
  }
}

void PendingLine::Finish() { HandOver(kPutContinue); }
