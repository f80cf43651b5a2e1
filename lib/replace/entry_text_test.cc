#include "lib/replace/entry_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

struct Case {
  std::string native;
  EntryText result;
  std::string stored;  // internal
};

// 80 characters fit whatever their native width; one more is refused; a
// character without an internal form or a stray byte is refused, not
// stored as '?'; a '?' typed as such is kept.
TEST(StoreEntryText, Table) {
  const Case cases[] = {
      {"", EntryText::kStored, ""},
      {"Old Report", EntryText::kStored, "Old Report"},
      {std::string(80, 'x'), EntryText::kStored, std::string(80, 'x')},
      {std::string(81, 'x'), EntryText::kTooLong, ""},
      {Repeat("\xC3\xA9", 80), EntryText::kStored, std::string(80, '\xE9')},
      {Repeat("\xC3\xA9", 81), EntryText::kTooLong, ""},
      {"caf\xC3\xA9", EntryText::kStored, "caf\xE9"},
      {"N\xFFw", EntryText::kNoInternalForm, ""},
      {"\xC3", EntryText::kNoInternalForm, ""},
      {"\xE6\x97\xA5", EntryText::kNoInternalForm, ""},  // a CJK character
      {"what?", EntryText::kStored, "what?"},
  };
  for (const Case& c : cases) {
    char out[81];
    std::memset(out, 'Z', sizeof out);
    EXPECT_EQ(StoreEntryText(out, sizeof out, c.native.c_str()), c.result) << c.native;
    EXPECT_EQ(std::string(out), c.stored) << c.native;
    if (c.result == EntryText::kStored) {  // the rest of the entry is zero-filled
      for (std::size_t i = c.stored.size(); i < sizeof out; ++i) EXPECT_EQ(out[i], '\0') << i;
    }
  }
}

}  // namespace
