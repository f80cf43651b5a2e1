// ScreenBuf: the pure 80 x 25 text screen of the console, no I/O.
//
// Characters: native text is UTF-8; the screen counts columns in characters.
// Each cell holds exactly one character: one complete UTF-8 sequence (1-4
// bytes), or one lone byte of a malformed sequence, kept as it is so that a
// transcript gives back the bytes that were printed. Every character takes
// one column (no double-width handling).
//
// The rules (cursor modes of a hand-over, wrap, scroll) are the console's:
//   PutText(text, mode): from the cursor, for each character: when the column
//   is >= 80 the column becomes 0 and the row advances (below row 24 the row
//   grows, on row 24 the screen scrolls up one row); the character is stored
//   and the column grows. Then the cursor moves by the mode:
//     kPutContinue  (1) column after the text (may be 80: wrap is delayed
//                       until the next character)
//     kPutNewLine   (0) column 0, row advances as above
//     kPutReturn    (2) column 0
//     kPutBackspace (3) one column left of where the text left the cursor,
//                       never below 0 (for an empty text: one left of where
//                       the previous output left it)
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct Cell {
  char bytes[4] = {' ', 0, 0, 0};
  std::uint8_t len = 1;
  bool operator==(const Cell& o) const;
  std::string_view view() const { return {bytes, len}; }
};

// Splits UTF-8 text into cells: each complete sequence is one cell, each byte
// of a malformed sequence is a cell of its own.
std::vector<Cell> CellsOf(std::string_view text);

enum PutMode { kPutNewLine = 0, kPutContinue = 1, kPutReturn = 2, kPutBackspace = 3 };

class ScreenBuf {
 public:
  static constexpr int kCols = 80;
  static constexpr int kRows = 25;

  // Rows that changed in one PutText: first..last, or the whole screen when
  // it scrolled (scrolled = true, first = 0).
  struct Changed {
    int first = 0;
    int last = 0;
    bool scrolled = false;
  };

  ScreenBuf();

  // Called with a row number right before the cursor leaves that row for
  // the next one (row advance, or scroll on row 24: the row is still in place
  // when called). The plain presenter writes its transcript from this.
  std::function<void(int row)> on_row_left;

  // All 25 rows blank, cursor to (0, 0).
  void Clear();

  // Stores text at the cursor and moves the cursor by mode (see above).
  Changed PutText(const std::vector<Cell>& text, PutMode mode);

  int row() const { return row_; }
  int col() const { return col_; }
  const Cell& at(int row, int col) const { return cells_[row * kCols + col]; }

  // The row as UTF-8 text, all 80 cells, or without trailing blanks.
  std::string RowText(int row) const;
  std::string RowTextTrimmed(int row) const;
  bool RowBlank(int row) const;

 private:
  void Advance(Changed& ch);
  std::array<Cell, kCols * kRows> cells_;
  int row_ = 0;
  int col_ = 0;
};

// KeyBuf: the characters typed while nothing took them: at most 10, further
// ones dropped; taken newest first.
class KeyBuf {
 public:
  static constexpr int kCapacity = 10;
  // Keeps the key when fewer than 10 are held; returns false when dropped.
  bool Push(char32_t key);
  // The most recently pushed key, removed; 0 when empty.
  char32_t Pop();
  int size() const { return count_; }
  bool empty() const { return count_ == 0; }
  void Clear() { count_ = 0; }

 private:
  std::array<char32_t, kCapacity> keys_{};
  int count_ = 0;
};

// PendingLine: what PrintMsg collects between hand-overs, with the console's
// character rules. Feed it formatted text; it calls `put` for every hand-over
// and `bell` for every bell character.
//   7  bell: nothing stored
//   8  hand over with kPutBackspace
//   9  8 - (p mod 8) blanks, p = characters pending since the last hand-over
//   10 hand over with kPutNewLine;  13 hand over with kPutReturn
//   any other character is appended; at 511 pending characters the line is
//   handed over with kPutContinue (tab blanks count like any character)
// At the end (Finish) whatever is pending, possibly nothing, is handed over
// with kPutContinue.
class PendingLine {
 public:
  static constexpr int kMaxPending = 511;
  using PutFn = std::function<void(const std::vector<Cell>&, PutMode)>;
  using BellFn = std::function<void()>;
  PendingLine(PutFn put, BellFn bell) : put_(std::move(put)), bell_(std::move(bell)) {}
  void Feed(std::string_view text);
  void Finish();

 private:
  void Append(const Cell& c);
  void HandOver(PutMode mode);
  PutFn put_;
  BellFn bell_;
  std::vector<Cell> pending_;
};
