// Terminal bytes to keys: escape sequences give no key, Backspace is 8.
#include "lib/console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<int> Decode(const std::string& bytes, bool final = true) {
  KeyDecoder d;
  d.Feed(bytes.data(), bytes.size());
  std::vector<int> keys;
  for (int k; (k = d.Next(final)) >= 0;) keys.push_back(k);
  return keys;
}

TEST(KeyDecoder, Table) {
  struct Case {
    std::string bytes;
    std::vector<int> keys;
  } cases[] = {
      {"ab", {'a', 'b'}},
      {"\r", {13}},
      {"\x7f", {8}},
      {"\b", {8}},
      {"\x1b[A", {}},              // cursor up
      {"x\x1b[3~y", {'x', 'y'}},   // Delete
      {"\x1b[1;5C", {}},           // Ctrl+Right
      {"\x1bOP", {}},              // F1
      {"\x1b", {27}},              // ESC alone
      {"\x1bq", {27, 'q'}},        // Alt+q: ESC then the key
      {"\xc3\xa9", {0xE9}},        // é
      {"\xe2\x82\xac", {0x20AC}},  // €
      {"\xff", {0xFF}},            // malformed byte: itself
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes), c.keys) << c.bytes;
}

TEST(KeyDecoder, IncompleteSequencesWaitForMore) {
  KeyDecoder d;
  d.Feed("\x1b[", 2);
  EXPECT_EQ(d.Next(), KeyDecoder::kNeedMore);
  d.Feed("B", 1);
  EXPECT_EQ(d.Next(), KeyDecoder::kEmpty);
  d.Feed("\xc3", 1);
  EXPECT_EQ(d.Next(), KeyDecoder::kNeedMore);
  d.Feed("\xa9", 1);
  EXPECT_EQ(d.Next(), 0xE9);
  d.Feed("\x1b", 1);
  EXPECT_EQ(d.Next(), KeyDecoder::kNeedMore);
  EXPECT_EQ(d.Next(true), 27);
}

}  // namespace
