/*
 * Checks WrapPieces by line lengths and then by content, on generated texts whose blanks stand at
 * chosen positions.
 */
#include "print/wrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A text of `length` letters with blanks at the given positions.
std::string TextWithSpaces(size_t length, std::vector<size_t> spaces) {
  // The letters hold no blank, so the only break points are those in spaces, each of which must be
  // below length.
  std::string t;
  for (size_t i = 0; i < length; ++i) t += static_cast<char>('a' + i % 26);
  for (size_t s : spaces) t[s] = ' ';
  return t;
}

std::vector<size_t> Lengths(const std::string& text) {
  std::vector<size_t> out;
  for (std::string_view line : WrapPieces(text)) out.push_back(line.size());
  return out;
}

TEST(WrapPieces, LineLengths) {
  // For blanks at 10 and 85 in 100 characters, the first cut leaves 89, where the second blank is
  // at 74; that cut leaves 14.
  struct Case {
    const char* name;
    std::string text;
    std::vector<size_t> lengths;
  } cases[] = {
      {"empty", "", {0}},
      {"exactly 79", TextWithSpaces(79, {}), {79}},
      {"200 without blanks", TextWithSpaces(200, {}), {79, 79, 42}},
      {"blanks at 10 and 85", TextWithSpaces(100, {10, 85}), {10, 74, 14}},
      {"only a blank at 0 is never a break", TextWithSpaces(90, {0}), {79, 11}},
      {"blank at 78 is the last one looked at", TextWithSpaces(90, {78, 79}), {78, 11}},
  };
  for (const Case& c : cases) EXPECT_EQ(Lengths(c.text), c.lengths) << c.name;
}

TEST(WrapPieces, BreakingBlanksAreNotPrinted) {
  std::string text = TextWithSpaces(100, {10, 85});
  std::vector<std::string_view> lines = WrapPieces(text);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], text.substr(0, 10));
  // Starts at 11, past the dropped blank, and ends before the one at 85.
  EXPECT_EQ(lines[1], text.substr(11, 74));
  EXPECT_EQ(lines[2], text.substr(86));
  for (std::string_view l : lines) EXPECT_EQ(l.find(' '), std::string_view::npos);
}

}  // namespace
