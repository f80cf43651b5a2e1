// Engine error texts as a table, and the two-part report lines with details
// produced by a real dataset.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <filesystem>
#include <cstring>
#include <cstdio>

#include "lib/testing/dataset.h"
#include "lib/testing/scratch.h"
#include "lib/testing/streams.h"
#include "lib/engine/dataset.h"
#include "lib/console/console.h"
#include "qlwin/layout/control.h"
#include "qlwin/layout/profile.h"
#include "qlwin/layout/screen.h"
#include "qlwin/layout/user.h"
#include "qlwin/qlwin.h"
#include "qlwin/qlwin_admin.h"

namespace {

using qltest::ScratchDir;

// The codes sit on both sides of each table's edges: -24 and -25, -100 and -101, -113 and -114. A
// shifted index or a wrong limit therefore shows up as a neighbour's text or as a missing one. The
// table leaves out -22 because its text comes from the engine at run time; later tests cover it.
TEST(EngErrorText, EveryTableTextAndTheGaps) {
  struct Case {
    int code;
    const char* text;  // nullptr: no text of its own
  } cases[] = {
      {-1, "General error"},
      {-2, "No memory available"},
      {-3, "Invalid parameter"},
      {-4, "Undefined security group"},
      {-5, "User may not directly access file"},
      {-6, "Locking error"},
      {-7, "Database error"},
      {-8, nullptr},
      {-9, "Data error"},
      {-10, "Error accessing data server"},
      {-11, "Error getting control information"},
      {-12, "Locations segments are circular"},
      {-13, "Error opening transport connection"},
      {-14, "The search references were not freed"},
      {-15, "Error initializing strings"},
      {-16, "Comment in use"},
      {-17, "Got previous comment for edit"},
      {-18, "Tried to put wrong comment"},
      {-19, "Too many search hits"},
      {-20, "User's strings file not found"},
      {-21, "Quick Seek functions not available"},
      {-23, "Server paused"},
      {-24, "Null memory handle (out of memory)"},
      {-25, nullptr},
      {-50, nullptr},
      {-100, nullptr},
      {-101, "Record not found"},
      {-102, "No prior record for this request"},
      {-103, "End of file"},
      {-104, "Beginning of file"},
      {-105, "Primary key already exists"},
      {-106, "Out of memory"},
      {-107, "I/O error"},
      {-108, "File does not exist"},
      {-109, "Max files exceeded"},
      {-110, "Record changed by another user"},
      {-111, "Index corrupted"},
      {-112, "File not open"},
      {-113, "Seek into file failed"},
      {-114, nullptr},
      {-30000, nullptr},
      {200, "Function returned FAIL."},
      {100, "Function returned WARNING."},
      {ENOENT, "No such file or directory"},
      {EACCES, "Permission denied"},
      {9999, nullptr},
  };
  for (const Case& c : cases) {
    const char* text = EngErrorText(c.code);
    if (c.text == nullptr) {
      // Streaming a null char pointer is not a risk here: gtest evaluates the message only when
      // the check fails, and then text is not null.
      EXPECT_EQ(text, nullptr) << c.code << ": " << text;
    } else {
      ASSERT_NE(text, nullptr) << c.code;
      EXPECT_STREQ(text, c.text) << c.code;
    }
  }
}

// The detail is state of the engine, not of the test, so each test sets it with FailLookup or
// Succeed before it calls Report. An engine call placed in between could replace the detail that
// the expected line names.
class ReportEngErrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qltest::MakeDataset(dir_);
    ASSERT_EQ(qltest::OpenMadeDataset(dir_), 0);
    out_ = qltest::OpenTextStream(dir_ / "report.txt");
  }
  void TearDown() override {
    CloseStream(out_);
    EngCloseDataset();
  }
  // The detail is set by a real failing lookup: document 5 is not there.
  int FailLookup() {
    // The record starts zeroed and only the document number is filled in, as the key to look up.
    // The caller checks for the result -1; the detail left behind is -101.
    unsigned char profile[layout::profile::kSize] = {};
    layout::PutU32(profile, layout::profile::kDocNumber, 5);
    return EngGetEqual(kTabProfile, 1, profile);
  }
  // A successful call leaves detail 0.
  void Succeed() {
    unsigned char profile[layout::profile::kSize] = {};
    layout::PutU32(profile, layout::profile::kDocNumber, 100);
    // A failed ASSERT inside a helper leaves only the helper: the test is marked as failed, but
    // its caller carries on.
    ASSERT_EQ(EngGetEqual(kTabProfile, 1, profile), 0);
  }
  // The stream's text accumulates over a test, so the length before the call is cut off and only
  // the newly written line is returned.
  std::string Report(int code) {
    std::string before = qltest::StreamText(out_);
    ReportEngError(code, out_);
    return qltest::StreamText(out_).substr(before.size());
  }

  ScratchDir dir_;
  Stream* out_ = nullptr;
};

TEST_F(ReportEngErrorTest, MinusOneReportsItsDetailThenTheSavedCodeIsCleared) {
  ASSERT_EQ(FailLookup(), -1);
  // With code -1 the text is looked up by the detail: -101 gives index 101 - 101 = 0 of the record
  // table. Any other code, such as -7 below, keeps its own text and shows the detail only as a
  // number.
  EXPECT_EQ(Report(-1), "  Error: (-1, -101) Record not found\n");
  Succeed();
  EXPECT_EQ(Report(-7), "  Error: (-7, 0) Database error\n");
}

// Messages convert their values between the failed call and the report
// (NativeCopy, GetStr, a normalised code): the report keeps the detail.
TEST_F(ReportEngErrorTest, ConversionsBetweenTheFailureAndTheReportKeepTheDetail) {
  ASSERT_EQ(FailLookup(), -1);
  LogMsg(out_, "Could not find user %s.", NativeCopy("M\xfcller").c_str());
  char code[9] = "abc  ";
  EXPECT_EQ(EngNormalizeKey(code), 0);
  char label[40];
  GetStr(5, kStrNative, label, sizeof label, nullptr, StdErr);
  char text[16] = "caf\xe9";
  ConvertText(kToNative, text, sizeof text);
  EXPECT_EQ(Report(-1), "  Error: (-1, -101) Record not found\n");
  // The whole stream is compared here: the byte FC of the name arrives as the two UTF-8 bytes C3
  // BC, and the report follows the message directly.
  EXPECT_EQ(qltest::StreamText(out_),
            "Could not find user M\xc3\xbcller.\n  Error: (-1, -101) Record not found\n");
}

// Detail 0 has no text in EngErrorText, so without the special case for -1 this line would end in
// "Unknown Message Code".
TEST_F(ReportEngErrorTest, MinusOneWithoutDetailIsOneGeneralErrorLine) {
  Succeed();
  EXPECT_EQ(Report(-1), "  Error: (-1, 0) General error\n");
}

TEST_F(ReportEngErrorTest, CodesWithoutTextGetUnknownMessageCode) {
  Succeed();
  // Of the three spaces before "Unknown", one comes from the line format and two belong to the
  // fallback text itself.
  EXPECT_EQ(Report(-8), "  Error: (-8, 0)   Unknown Message Code\n");
  EXPECT_EQ(Report(-60), "  Error: (-60, 0)   Unknown Message Code\n");
  EXPECT_EQ(Report(9999), "  Error: (9999, 0)   Unknown Message Code\n");
  EXPECT_EQ(Report(200), "  Error: (200, 0) Function returned FAIL.\n");
  EXPECT_EQ(Report(ENOENT), "  Error: (2, 0) No such file or directory\n");
}

TEST_F(ReportEngErrorTest, MinusTwentyTwoTakesTheEnginesOwnText) {
  // A second open while one is open fails with -22 and a text of the engine.
  ASSERT_EQ(qltest::OpenMadeDataset(dir_), -1);
  ASSERT_EQ(EngGetLastError(), -22);
  char own[200];
  // The engine's text must not be empty, since an empty one would make the report fall back to
  // "Unknown Message Code".
  ASSERT_GT(EngGetErrorText(own, sizeof own), 0);
  EXPECT_EQ(Report(-1), std::string("  Error: (-1, -22) ") + own + "\n");
}

// A malformed QuickSeek string is -3 with detail -22: the engine's reason
// follows "Invalid parameter", so the user learns what is wrong.
TEST_F(ReportEngErrorTest, ACodeWhoseDetailIsTheEnginesOwnTextShowsItsReasonToo) {
  int hits = 0;
  uint32_t* list = nullptr;
  ASSERT_EQ(EngSearch(0, &hits, 16300, &list, "(smith and"), -3);
  ASSERT_EQ(EngGetLastError(), -22);
  EXPECT_EQ(Report(-3),
            "  Error: (-3, -22) Invalid parameter - QuickSeek: the search string ends where a "
            "word was expected\n");
  Succeed();
  // The code is the same but the detail is now 0, so no reason is appended: the suffix depends on
  // the detail being -22.
  EXPECT_EQ(Report(-3), "  Error: (-3, 0) Invalid parameter\n");
}

TEST_F(ReportEngErrorTest, NoStreamWritesNothing) {
  ASSERT_EQ(FailLookup(), -1);
  // The detail is still set at this point, so the empty result comes from the null stream and not
  // from a lack of anything to report.
  ReportEngError(-1, nullptr);
  EXPECT_EQ(qltest::StreamText(out_), "");
}

}  // namespace
