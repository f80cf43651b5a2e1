// ReadTextLine: line ends, long lines, NUL bytes.
#include "import/text_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/import_test_support.h"

namespace {

struct Line {
  std::string text;
  bool cut, nul;
  bool operator==(const Line&) const = default;
};

std::vector<Line> ReadAll(const std::string& content, std::size_t size) {
  qltest::ScratchDir dir;
  std::string path = dir / "f.txt";
  qltest::WriteFile(path, content);
  std::FILE* f = std::fopen(path.c_str(), "r");
  std::vector<Line> lines;
  std::vector<char> buf(size);
  TextLineInfo info;
  for (long n; (n = ReadTextLine(f, buf.data(), size, &info)) >= 0;)
    lines.push_back({std::string(buf.data(), static_cast<std::size_t>(n)), info.cut, info.nul});
  std::fclose(f);
  return lines;
}

TEST(ReadTextLine, LineEndsLongLinesAndNulBytes) {
  using L = std::vector<Line>;
  EXPECT_EQ(ReadAll("", 8), L{});
  EXPECT_EQ(ReadAll("a\nb", 8), (L{{"a", false, false}, {"b", false, false}}));
  EXPECT_EQ(ReadAll("a\r\n\r\nb\r", 8),
            (L{{"a", false, false}, {"", false, false}, {"b\r", false, false}}));
  EXPECT_EQ(ReadAll("a\rb\n", 8), (L{{"a\rb", false, false}}));
  // A line of exactly size - 1 characters with its line end is whole.
  EXPECT_EQ(ReadAll("1234567\n1234567\r\nx", 8),
            (L{{"1234567", false, false}, {"1234567", false, false}, {"x", false, false}}));
  // A longer one is cut; the rest is the next line.
  EXPECT_EQ(ReadAll("123456789\n", 8), (L{{"1234567", true, false}, {"89", false, false}}));
  EXPECT_EQ(ReadAll("1234567\rx\n", 8), (L{{"1234567", true, false}, {"\rx", false, false}}));
  EXPECT_EQ(ReadAll(std::string("a\0b\n", 4), 8), (L{{std::string("a\0b", 3), false, true}}));
}

}  // namespace
