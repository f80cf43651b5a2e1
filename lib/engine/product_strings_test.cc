// GetStr / StrIs over a real dataset and strings file, the character-set
// conversions, and the shipped strings file's contents.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <filesystem>

#include "lib/testing/child.h"
#include "lib/testing/dataset.h"
#include "lib/testing/scratch.h"
#include "lib/engine/dataset.h"
#include "lib/console/console.h"
#include "qlwin/layout/control.h"
#include "qlwin/layout/profile.h"
#include "qlwin/layout/screen.h"
#include "qlwin/layout/user.h"
#include "qlwin/qlwin.h"
#include "qlwin/qlwin_admin.h"

namespace {

using qltest::RunChild;
using qltest::ScratchDir;

class StringsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qltest::MakeDataset(dir_);
    ASSERT_EQ(qltest::OpenMadeDataset(dir_), 0);
  }
  void TearDown() override { EngCloseDataset(); }
  ScratchDir dir_;
};

TEST_F(StringsTest, GetStrReadsByNumberAndUsesTheDefaultOnlyWithFlag8) {
  char out[81];
  EXPECT_STREQ(GetStr(5, 0, out, sizeof out, "unused", StdErr), "Document Type");
  EXPECT_STREQ(GetStr(5, kStrDefault, out, sizeof out, "unused", StdErr), "Document Type");
  // 4242 is not in the file, 9 is there without text.
  EXPECT_STREQ(GetStr(4242, kStrDefault, out, sizeof out, "Dataset", StdErr), "Dataset");
  EXPECT_STREQ(GetStr(9, kStrDefault, out, sizeof out, "Fallback", StdErr), "Fallback");
  EXPECT_STREQ(GetStr(9, kStrDefault, out, sizeof out, nullptr, StdErr), "");
}

// Without flag 8 a string is one the program needs: a strings file that
// lacks it (empty, cut short, or with an empty text) ends the run with exit
// code 5 rather than letting it show or store blanks.
TEST(GetStrFailure, AStringTheFileLacksEndsTheRunWithCode5) {
  for (const char* how : {"GetStr 4242", "GetStr 9", "StrIs 4242", "empty file"}) {
    ScratchDir dir;
    qltest::MakeDataset(dir);
    std::string ds = dir / "ds", empty = dir / "empty.ctx";
    qltest::WriteFile(empty, "");
    std::string what = how;
    auto r = RunChild([&] {
      if (qltest::OpenMadeDataset(dir) != 0) ExitProgram(99);
      char out[81];
      if (what == "GetStr 4242") GetStr(4242, 0, out, sizeof out, "Dataset", nullptr);
      if (what == "GetStr 9") GetStr(9, kStrNative, out, sizeof out, nullptr, nullptr);
      if (what == "StrIs 4242") StrIs(4242, 0, "", 0, nullptr, nullptr);
      if (what == "empty file") {
        EngCloseDataset();
        if (EngOpenDataset(ds.c_str(), empty.c_str(), nullptr, nullptr) != 0) ExitProgram(99);
        GetStr(3659, 0, out, sizeof out, nullptr, nullptr);
      }
    });
    int number = what == "GetStr 9" ? 9 : what == "empty file" ? 3659 : 4242;
    EXPECT_EQ(r.code, 5) << how << ": " << r.output;
    EXPECT_TRUE(r.Has("Could not get string #" + std::to_string(number) + ".\n"
                      "  The strings file has no text for it.\n")) << how << ": " << r.output;
  }
}

TEST_F(StringsTest, GetStrCutsToTheBufferAndFillsTheRestWithZeros) {
  char out[8];
  std::memset(out, 'x', sizeof out);
  GetStr(1, 0, out, 4, nullptr, StdErr);
  EXPECT_STREQ(out, "Doc");
  EXPECT_EQ(out[4], 'x');  // nothing beyond size is touched
  GetStr(3659, 0, out, 4, nullptr, StdErr);
  EXPECT_EQ(std::memcmp(out, "I\0\0\0", 4), 0);
}

TEST_F(StringsTest, InternalByDefaultNativeWithFlag1) {
  char out[81];
  GetStr(7, 0, out, sizeof out, nullptr, StdErr);
  EXPECT_STREQ(out, "M\xFCller");  // Windows-1252
  GetStr(7, kStrNative, out, sizeof out, nullptr, StdErr);
  EXPECT_STREQ(out, "M\xC3\xBCller");  // UTF-8
  // Native form cut to the buffer at a character boundary: "caf" + é needs
  // 5 bytes and a terminator.
  char small[5];
  GetStr(8, kStrNative, small, sizeof small, nullptr, StdErr);
  EXPECT_STREQ(small, "caf");
}

TEST_F(StringsTest, StrIsComparesTheWholeTextOrItsFirstCharacters) {
  EXPECT_TRUE(StrIs(3659, 0, "I", 0, nullptr, StdErr));
  EXPECT_FALSE(StrIs(3659, 0, "i", 0, nullptr, StdErr));  // case counts
  EXPECT_FALSE(StrIs(3659, 0, "IE", 0, nullptr, StdErr));
  EXPECT_TRUE(StrIs(3659, 0, "IE", 1, nullptr, StdErr));
  EXPECT_TRUE(StrIs(1, 0, "Document", 8, nullptr, StdErr));
  EXPECT_FALSE(StrIs(1, 0, "Document", 0, nullptr, StdErr));
  EXPECT_TRUE(StrIs(4242, kStrDefault, "N", 0, "N", StdErr));
}

TEST(GetStrFailure, NoStringsLoadedEndsTheRunWithCode5) {
  ScratchDir dir;
  qltest::MakeDataset(dir);
  std::string ds = dir / "ds";
  auto r = RunChild([&] {
    if (EngOpenDataset(ds.c_str(), nullptr, nullptr, nullptr) != 0) ExitProgram(99);
    char out[81];
    GetStr(3659, 0, out, sizeof out, nullptr, nullptr);
  });
  EXPECT_EQ(r.code, 5);
  EXPECT_TRUE(r.Has("Could not get string #3659.")) << r.output;
  EXPECT_TRUE(r.Has("  Error: (-1, -15) Error initializing strings"))
      << r.output;
}

TEST(Charset, RoundTripsAndUnmappableCharacters) {
  struct Case {
    const char* native;
    const char* internal;
    const char* back;
  } cases[] = {
      {"plain", "plain", "plain"},
      {"M\xC3\xBCller \xE2\x82\xAC" "5", "M\xFCller \x80" "5", "M\xC3\xBCller \xE2\x82\xAC" "5"},
      // Cyrillic has no Windows-1252 form.
      {"\xD0\x96ukov", "?ukov", "?ukov"},
  };
  for (const Case& c : cases) {
    char text[64];
    std::snprintf(text, sizeof text, "%s", c.native);
    ConvertStrings(kToInternal, text, nullptr);
    EXPECT_STREQ(text, c.internal) << c.native;
    ConvertText(kToNative, text, sizeof text);
    EXPECT_STREQ(text, c.back) << c.native;
  }
}

TEST(Charset, ConvertStringsStopsAtTheFirstAbsentText) {
  char a[16] = "\xC3\xA9t\xC3\xA9";
  char b[16] = "\xC3\xA9t\xC3\xA9";
  ConvertStrings(kToInternal, a, static_cast<char*>(nullptr), b, nullptr);
  EXPECT_STREQ(a, "\xE9t\xE9");
  EXPECT_STREQ(b, "\xC3\xA9t\xC3\xA9");
}

TEST(Charset, ConvertStringsToNativeNeverGrowsTheText) {
  char text[16] = "\xE9t\xE9";  // 3 bytes internal, 5 native
  ConvertStrings(kToNative, text, nullptr);
  EXPECT_STREQ(text, "\xC3\xA9t");
}

TEST(Charset, NativeCopyHoldsAFullValue) {
  std::string value(139, '\xE9');  // 139 internal characters, 278 native bytes
  std::string expected;
  for (int i = 0; i < 139; ++i) expected += "\xC3\xA9";
  EXPECT_EQ(std::string(NativeCopy(value.c_str()).c_str()), expected);
  std::string longer(200, 'a');
  EXPECT_EQ(std::strlen(NativeCopy(longer.c_str()).c_str()), 139u);
  EXPECT_STREQ(NativeCopy(nullptr).c_str(), "");
}

// Each converted text of a message is its own: five of them in one message
// (a file move's report takes four) all print, none overwrites another.
TEST(Charset, AMessageWithSeveralConvertedTextsPrintsEachOne) {
  char out[5 * sizeof(NativeText)];
  std::snprintf(out, sizeof out, "%s|%s|%s|%s|%s", NativeCopy("one").c_str(),
                NativeCopy("caf\xE9").c_str(), NativeCopy("\x80").c_str(),
                NativeCopy("four").c_str(), NativeCopy("M\xFCller").c_str());
  EXPECT_STREQ(out, "one|caf\xC3\xA9|\xE2\x82\xAC|four|M\xC3\xBCller");
  const NativeText kept = NativeCopy("kept");
  for (int i = 0; i < 10; ++i) (void)NativeCopy("later");
  EXPECT_STREQ(kept.c_str(), "kept");
}

// The shipped strings file: every number the programs read is there, and
// the letters and names have the forms the routines that read them need.
TEST(ShippedStrings, CarriesEveryNumberTheProgramsRead) {
  // The source tree: from the test environment, else from this file's place.
  const char* env = std::getenv("QL_SOURCE_DIR");
  std::string source = env != nullptr
                           ? std::string(env)
                           : std::filesystem::path(__FILE__).parent_path().parent_path()
                                 .parent_path().string();
  std::string file = source + "/data/QUILLON.CTX";
  ASSERT_TRUE(std::filesystem::exists(file)) << file;
  ScratchDir dir;
  qltest::MakeDataset(dir);
  ASSERT_EQ(EngOpenDataset((dir / "ds").c_str(), file.c_str(), nullptr, nullptr), 0);
  auto str = [](int n) {
    char out[kStrMax];
    GetStr(n, kStrNative, out, sizeof out, nullptr, StdErr);
    return std::string(out);
  };
  std::vector<int> read;
  for (int n = 1; n <= 42; ++n) read.push_back(n);
  for (int n = 256; n <= 260; ++n) read.push_back(n);
  for (int n = 277; n <= 284; ++n) read.push_back(n);
  for (int n = 3630; n <= 3712; ++n) read.push_back(n);
  for (int n : {267, 688, 2011, 2012, 2037, 2203, 2221, 2222, 2228, 2342, 2343, 2344, 2345, 2346,
                3873, 3874, 3991, 3992, 3993}) {
    read.push_back(n);
  }
  for (int n : read) EXPECT_FALSE(str(n).empty()) << "string " << n;

  // Letters compared as whole one-letter texts with profile fields.
  std::map<int, std::string> letters = {
      {3630, "Y"}, {3631, "N"}, {3659, "I"}, {3660, "E"}, {3661, "A"}, {3662, "C"}, {688, "E"},
      {3666, "T"}, {3667, "D"}, {3668, "N"}, {3873, "N"}, {3874, "Y"}, {3991, "D"}, {3992, "M"},
      {3993, "Y"}};
  for (auto& [n, letter] : letters) EXPECT_EQ(str(n), letter) << "string " << n;
  // Month names: three letters (ParseDate removes exactly three).
  const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int m = 1; m <= 12; ++m) EXPECT_EQ(str(3679 + m), months[m - 1]);
  // Environment names: normalised codes of at most 4 characters.
  for (int n : {3654, 3655, 3656, 3657, 3709, 3710, 3711, 3712}) {
    std::string name = str(n);
    char normal[16];
    std::snprintf(normal, sizeof normal, "%s", name.c_str());
    EngNormalizeKey(normal);
    EXPECT_EQ(name, normal) << "string " << n;
    EXPECT_LE(name.size(), 4u) << "string " << n;
  }
  // The security-list and retrieve letters differ from the other modes.
  EXPECT_NE(str(3652), str(3873));
  EXPECT_NE(str(3652), str(3874));
  EngCloseDataset();
}

}  // namespace
