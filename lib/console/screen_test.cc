// The screen model: hand-over cursor modes, wrap, scroll, the pending-line
// character rules and KeyBuf.
#include "lib/console/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds one PrintMsg worth of text into a screen the way the console does.
struct Harness {
  ScreenBuf screen;
  std::vector<std::size_t> handovers;  // sizes of the hand-overs
  int bells = 0;
  std::vector<int> rows_left;
  Harness() {
    // The callback holds this Harness's address, so a copy would still log into the original's
    // rows_left.
    screen.on_row_left = [this](int row) { rows_left.push_back(row); };
  }
  void Print(const std::string& text) {
    // A new PendingLine for each call restarts the tab count at 0, while the screen keeps its
    // cursor between calls.
    PendingLine line(
        [this](const std::vector<Cell>& cells, PutMode mode) {
          handovers.push_back(cells.size());
          screen.PutText(cells, mode);
        },
        [this] { ++bells; });
    line.Feed(text);
    // Adds a hand-over even when nothing is pending, so Print("\n") records two, both of size 0.
    line.Finish();
  }
  // Moves down by `row` rows from wherever the cursor is; it reaches that row number only when
  // started on row 0.
  void MoveTo(int row) {
    for (int i = 0; i < row; ++i) Print("\n");
  }
};

TEST(ScreenBuf, StartsBlankWithCursorHome) {
  ScreenBuf s;
  EXPECT_EQ(s.row(), 0);
  EXPECT_EQ(s.col(), 0);
  for (int r = 0; r < ScreenBuf::kRows; ++r) EXPECT_TRUE(s.RowBlank(r));
  EXPECT_EQ(s.RowText(0), std::string(80, ' '));
}

TEST(ScreenBuf, LongLineWrapsToNextRow) {
  Harness h;
  h.MoveTo(3);
  // The first 80 fill row 3; the 81st finds column 80, wraps, and 20 land on row 4.
  h.Print(std::string(100, 'x'));
  EXPECT_EQ(h.screen.RowText(3), std::string(80, 'x'));
  EXPECT_EQ(h.screen.RowTextTrimmed(4), std::string(20, 'x'));
  EXPECT_EQ(h.screen.row(), 4);
  EXPECT_EQ(h.screen.col(), 20);
}

TEST(ScreenBuf, LongLineOnLastRowScrolls) {
  Harness h;
  h.Print("top\n");
  h.MoveTo(23);  // now on row 24
  ASSERT_EQ(h.screen.row(), 24);
  // The first b finds the last row full and scrolls, which lifts the a's to row 23 and leaves row
  // 24 for the b's.
  h.Print(std::string(80, 'a') + std::string(20, 'b'));
  EXPECT_EQ(h.screen.row(), 24);
  EXPECT_EQ(h.screen.RowText(23), std::string(80, 'a'));
  EXPECT_EQ(h.screen.RowTextTrimmed(24), std::string(20, 'b'));
  EXPECT_TRUE(h.screen.RowBlank(0));  // "top" scrolled off: no scroll-back
}

TEST(ScreenBuf, NewLineOnLastRowScrollsOneRow) {
  Harness h;
  // The last row gets no newline, as that would already scroll before the step under test.
  for (int r = 0; r < 25; ++r) h.Print("row" + std::to_string(r) + (r < 24 ? "\n" : ""));
  ASSERT_EQ(h.screen.row(), 24);
  h.Print("\n");
  EXPECT_EQ(h.screen.row(), 24);
  EXPECT_EQ(h.screen.col(), 0);
  EXPECT_EQ(h.screen.RowTextTrimmed(0), "row1");
  EXPECT_EQ(h.screen.RowTextTrimmed(23), "row24");
  EXPECT_TRUE(h.screen.RowBlank(24));
}

TEST(ScreenBuf, PutTextReportsChangedRows) {
  ScreenBuf s;
  auto ch = s.PutText(CellsOf(std::string(100, 'x')), kPutContinue);
  EXPECT_EQ(ch.first, 0);
  EXPECT_EQ(ch.last, 1);
  EXPECT_FALSE(ch.scrolled);
  // The text above ended on row 1, so 23 advances reach row 24 without scrolling and the next one
  // scrolls.
  for (int i = 0; i < 23; ++i) s.PutText({}, kPutNewLine);
  ch = s.PutText({}, kPutNewLine);
  EXPECT_TRUE(ch.scrolled);
  EXPECT_EQ(ch.first, 0);
  EXPECT_EQ(ch.last, 24);
}

struct TextCase {
  // Becomes part of the gtest test name, so it must be unique and made of letters and digits.
  const char* name;
  std::vector<std::string> prints;  // one PrintMsg each
  std::string row0;                 // row 0 without trailing blanks
  int col;                          // cursor column afterwards
};

class ControlCharacters : public ::testing::TestWithParam<TextCase> {};

TEST_P(ControlCharacters, LeaveRowAndCursor) {
  Harness h;
  for (const std::string& p : GetParam().prints) h.Print(p);
  EXPECT_EQ(h.screen.RowTextTrimmed(0), GetParam().row0);
  // Holds for all cases, so a new one must not wrap or contain a newline.
  EXPECT_EQ(h.screen.row(), 0);
  EXPECT_EQ(h.screen.col(), GetParam().col);
}

// In TabCountsPendingNotColumn the second call starts at column 2 with nothing pending, so the tab
// adds 8 blanks and c lands in column 10. In StatusEraseAndAppend the shorter text leaves "kl"
// behind at column 10, two blanks erase it, two backspaces return from 12 to 10, and " done" ends
// at 15.
INSTANTIATE_TEST_SUITE_P(
    Cases, ControlCharacters,
    ::testing::Values(
        TextCase{"ReturnOverwrites", {"abc\rXY"}, "XYc", 2},
        TextCase{"BackspaceAfterEarlierOutput", {"abc", "\b"}, "abc", 2},
        TextCase{"BackspaceStopsAtColumnZero", {"\b\b"}, "", 0},
        TextCase{"BackspaceAfterTextInSameCall", {"abc\bX"}, "abX", 3},
        TextCase{"TabCountsFromStartOfCall", {"ab\tc"}, "ab      c", 9},
        TextCase{"TabCountsPendingNotColumn", {"ab", "\tc"}, "ab        c", 11},
        TextCase{"TabAfterReturnWritesBlanksOverTheRow", {"abc\r\tZ"}, "        Z", 9},
        TextCase{"BellLeavesNoMark", {"a\ab\a"}, "ab", 2},
        TextCase{"FormFeedAndVerticalTabAreStored", {"a\x0b\x0c"}, "a\x0b\x0c", 3},
        TextCase{"StatusEraseAndAppend", {"\rabcdefghijkl", "\rabcdefghij", "  ", "\b\b", " done"},
                 "abcdefghij done", 15}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PendingLine, HandsOver511ThenRest) {
  Harness h;
  // The 511th character triggers the first hand-over and Finish passes on the other 89. On screen
  // 600 is 7 full rows and 40 more.
  h.Print(std::string(600, 'q'));
  ASSERT_EQ(h.handovers.size(), 2u);
  EXPECT_EQ(h.handovers[0], 511u);
  EXPECT_EQ(h.handovers[1], 89u);
  for (int r = 0; r < 7; ++r) EXPECT_EQ(h.screen.RowText(r), std::string(80, 'q')) << r;
  EXPECT_EQ(h.screen.RowTextTrimmed(7), std::string(40, 'q'));
  EXPECT_EQ(h.screen.row(), 7);
}

TEST(PendingLine, TabBlanksCountAgainstTheLimit) {
  Harness h;
  h.Print(std::string(509, 'q') + "\tZ");
  // 509 pending: the tab adds 3 blanks; the second fills 511 and hands
  // over, the third starts the next hand-over.
  ASSERT_EQ(h.handovers.size(), 2u);
  EXPECT_EQ(h.handovers[0], 511u);
  EXPECT_EQ(h.handovers[1], 2u);
  // 509 + 3 + 1 = 513 cells: rows 0 to 5 take 480, leaving 33 for row 6.
  EXPECT_EQ(h.screen.row(), 6);
  EXPECT_EQ(h.screen.RowTextTrimmed(6), std::string(29, 'q') + "   Z");
}

TEST(PendingLine, BellsAreCountedAndNothingIsStored) {
  Harness h;
  h.Print("\a\a\a");
  EXPECT_EQ(h.bells, 3);
  EXPECT_TRUE(h.screen.RowBlank(0));
  EXPECT_EQ(h.screen.col(), 0);
}

TEST(ScreenBuf, RowLeftCallbackFiresOncePerRowInOrder) {
  Harness h;
  h.Print("a\nb\n");
  // Starts on row 2; 170 is 80 + 80 + 10, so rows 2 and 3 are left and the cursor stays on row 4.
  h.Print(std::string(170, 'c'));  // wraps twice
  EXPECT_EQ(h.rows_left, (std::vector<int>{0, 1, 2, 3}));
  h.Print("\r....");
  EXPECT_EQ(h.rows_left.size(), 4u);  // a return stays on the row
}

TEST(ScreenBuf, FullRowWrapIsDelayedUntilNextCharacter) {
  Harness h;
  h.Print(std::string(80, 'x'));
  EXPECT_EQ(h.screen.row(), 0);
  // One past the last cell, so at() must not be given this column unclamped.
  EXPECT_EQ(h.screen.col(), 80);
  h.Print("\n");  // one row down, not two
  EXPECT_EQ(h.screen.row(), 1);
  EXPECT_EQ(h.screen.col(), 0);
}

TEST(ScreenBuf, Utf8CharactersTakeOneCellEach) {
  Harness h;
  std::string e = "\xc3\xa9";  // é
  std::string text;
  // 81 characters are 162 bytes; a screen counting bytes would end on row 2 instead of row 1.
  for (int i = 0; i < 81; ++i) text += e;
  h.Print(text);
  EXPECT_EQ(h.screen.row(), 1);
  EXPECT_EQ(h.screen.col(), 1);
  EXPECT_EQ(h.screen.at(0, 79).view(), e);
  EXPECT_EQ(h.screen.RowTextTrimmed(1), e);
}

TEST(ScreenBuf, MalformedBytesAreKeptOneCellEach) {
  Harness h;
  // Byte ff starts no UTF-8 sequence and c3 lacks its continuation byte, so each is a cell. The
  // literal is split because b would otherwise be read as another hex digit of the escape.
  h.Print("a\xff\xc3" "b");
  EXPECT_EQ(h.screen.col(), 4);
  EXPECT_EQ(h.screen.RowTextTrimmed(0), "a\xff\xc3" "b");
}

TEST(ScreenBuf, ClearBlanksAllAndHomesCursor) {
  Harness h;
  h.Print("x\ny\nzz");
  h.screen.Clear();
  EXPECT_EQ(h.screen.row(), 0);
  EXPECT_EQ(h.screen.col(), 0);
  for (int r = 0; r < ScreenBuf::kRows; ++r) EXPECT_TRUE(h.screen.RowBlank(r));
}

TEST(KeyBuf, KeepsFirstTenAndGivesNewestFirst) {
  KeyBuf k;
  // Pushes a to l; the buffer is full after j, so k and l are dropped.
  for (char32_t c = 'a'; c < 'a' + 12; ++c) k.Push(c);
  EXPECT_EQ(k.size(), 10);
  EXPECT_EQ(k.Pop(), U'j');  // the tenth typed
  EXPECT_EQ(k.Pop(), U'i');
  while (!k.empty()) k.Pop();
  // An empty buffer gives 0 and its count stays at 0.
  EXPECT_EQ(k.Pop(), 0u);
}

}  // namespace
