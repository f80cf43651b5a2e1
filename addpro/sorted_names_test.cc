#include "addpro/sorted_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Names as a directory may hold them: short and long, shared prefixes,
// bytes above 127 (UTF-8), duplicates across chunks.
std::vector<std::string> Names(std::size_t count, unsigned seed) {
  std::mt19937 rng(seed);
  const char* parts[] = {"a", "B", "report", "r\xc3\xa9sum\xc3\xa9", "z", "0", "_", "~x", "\xe2\x82\xac"};
  std::vector<std::string> names;
  for (std::size_t i = 0; i < count; ++i) {
    std::string n;
    for (int k = static_cast<int>(rng() % 4); k >= 0; --k) n += parts[rng() % 9];
    n += std::to_string(rng() % (count / 2 + 1));
    names.push_back(n);
  }
  return names;
}

TEST(SortedNames, ByteOrderWhateverTheirNumber) {
  const std::size_t c = SortedNames::kChunk;
  for (std::size_t count : {std::size_t{0}, std::size_t{1}, c - 1, c, c + 1, 3 * c, 10 * c + 7}) {
    SCOPED_TRACE(count);
    std::vector<std::string> names = Names(count, static_cast<unsigned>(count));
    SortedNames sorted(SortedNames::kChunk);
    for (const std::string& n : names) sorted.Add(n.c_str());
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return std::strcmp(a.c_str(), b.c_str()) < 0; });
    std::vector<std::string> got;
    std::string n;
    while (sorted.Next(&n)) got.push_back(n);
    EXPECT_EQ(got, names);
    EXPECT_FALSE(sorted.Next(&n));
    // Beyond one chunk the names wait in runs on disk, not in memory.
    EXPECT_EQ(sorted.runs(), count / c);
  }
}

}  // namespace
