// Code checks against the tables of a real dataset.
#include "lib/profile/validate.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>
#include <filesystem>
#include <cstring>
#include <cstdio>

#include "qlwin/layout/dataset.h"
#include "lib/profile/field_table.h"
#include "lib/testing/dataset.h"
#include "lib/testing/scratch.h"
#include "lib/testing/streams.h"
#include "lib/console/console.h"
#include "qlwin/layout/control.h"
#include "qlwin/layout/profile.h"
#include "qlwin/layout/screen.h"
#include "qlwin/layout/user.h"
#include "qlwin/qlwin.h"
#include "qlwin/qlwin_admin.h"

namespace {

using qltest::AddCode;
using qltest::AddUser;
using qltest::CapturedStream;
using qltest::ScratchDir;

// Runs the code checks against a small dataset built afresh for each test and compares both the
// result and the exact text written to a captured stream. A test calls Open first with the
// security mode it needs, because the mode goes into the control record and the tables are filled
// after that. The tests go from single table lookups through the two readings of the security
// field and the list splitter to the dispatch by field. Calls in a test share err_, so its text is
// taken between cases to keep one message out of the next comparison.
class ValidateTest : public ::testing::Test {
 protected:
  // Opens a dataset with the given security mode and fills its tables:
  // users SMITH, JONES, SMITHSON; groups LEGAL, ACCT; application WP;
  // document type MEMO; screen access code ABCD; dataset BRANCH.
  void Open(const char* securityMode) {
    unsigned char control[layout::control::kSize];
    qltest::ControlFields fields;
    fields.securityMode = securityMode;
    qltest::MakeControl(control, fields);
    ds_ = std::make_unique<qltest::OpenTestDataset>(dir_, control);
    AddUser("SMITH");
    AddUser("JONES");
    AddUser("SMITHSON");
    AddCode(kTabSecurity, "LEGAL");
    AddCode(kTabSecurity, "ACCT");
    AddCode(kTabApplication, "WP");
    AddCode(kTabDocType, "MEMO");
    AddCode(kTabScreenAccess, "ABCD", 5);
    // The record starts as zero bytes, so whatever the code does not fill has a defined value when
    // it is stored.
    unsigned char dataset[layout::dataset::kSize] = {};
    layout::PutText(dataset, layout::dataset::kCode, "BRANCH");
    qltest::Insert(kTabDataset, dataset);
  }

  // Declared before the other two because both are built on it; members are destroyed in reverse
  // order, so the directory outlives the open dataset and the stream's file.
  ScratchDir dir_;
  // Null until Open runs, so a check that looks something up must come after it.
  std::unique_ptr<qltest::OpenTestDataset> ds_;
  CapturedStream err_{dir_ / "err"};
};

// The checks share one signature, so a single loop can run them through this pointer. The message
// is the whole expected text, empty for a valid code.
struct CodeCase {
  int (*check)(const char*, Stream*);
  const char* code;
  int expected;
  const char* message;
};

// BRAN fails although BRANCH begins with it: a stored code must match in full. The byte FC in the
// user's code appears in the message as the two UTF-8 bytes C3 BC.
TEST_F(ValidateTest, TableCodesCutAndNormalised) {
  Open("Y");
  const CodeCase cases[] = {
      {CheckUserCode, "SMITH", 0, ""},
      {CheckUserCode, "smith", 0, ""},
      {CheckUserCode, "SMITHSONIAN", 0, ""},  // first 8 characters: SMITHSON
      {CheckUserCode, "BROWN", 200, "User code (BROWN) is not valid.\n"},
      {CheckUserCode, "", 200, "User code () is not valid.\n"},
      {CheckApplicationCode, "wp", 0, ""},
      {CheckApplicationCode, "XL", 200, "Application code (XL) is not valid.\n"},
      {CheckDocumentType, "MEMO", 0, ""},
      {CheckDocumentType, "LETTER", 200, "Document Type (LETTER) is not valid.\n"},
      {CheckScreenAccessCode, "ABCDEF", 0, ""},  // first 4 characters
      {CheckScreenAccessCode, "ABC", 200, "Screen Access code (ABC) is not valid.\n"},
      {CheckSecurityGroup, "LEGAL", 0, ""},
      {CheckSecurityGroup, "M\xFCLLER", 200, "Security code (M\xC3\xBCLLER) is not valid.\n"},
      {CheckDatasetCode, "HOME", 0, ""},  // the own code: no lookup
      {CheckDatasetCode, "home", 0, ""},
      {CheckDatasetCode, "BRANCH", 0, ""},
      {CheckDatasetCode, "BRAN", 200, "Dataset code (BRAN) is not valid.\n"},
      {CheckDatasetCode, "ZZZ", 200, "Dataset code (ZZZ) is not valid.\n"},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(c.check(c.code, err_), c.expected);
    EXPECT_EQ(err_.Take(), c.message);
    EXPECT_EQ(c.check(c.code, nullptr), c.expected);  // no stream: the result alone
  }
}

// ACCT-V fails because the suffix demands a user and ACCT is a group. The message names the code
// without its suffix, and the words about a security group appear for an unsuffixed code. A value
// without codes is quoted whole, blanks included.
TEST_F(ValidateTest, SecurityListMode) {
  Open("L");  // string 3652
  const struct {
    const char* value;
    int expected;
    const char* message;
  } cases[] = {
      {"SMITH JONES-V", 0, ""},
      {"LEGAL", 0, ""},
      {"  smith   legal ", 0, ""},
      {"JONES-V", 0, ""},
      {"ACCT-V", 200, "Code (ACCT) in security field is not a valid user code.\n"},
      {"SMITH NOBODY LEGAL", 200,
       "Code (NOBODY) in security field is not a valid user code or security group.\n"},
      {"", 200, "Security code () is not valid.\n"},
      {"    ", 200, "Security code (    ) is not valid.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(CheckSecurity(c.value, err_), c.expected);
    EXPECT_EQ(err_.Take(), c.message);
  }
  // Only the first 35 codes are checked.
  std::string list;
  for (int i = 0; i < 35; ++i) list += "SMITH ";
  // NOBODY is the 36th code here and is not looked at; put in front, as below, it is the first and
  // fails.
  EXPECT_EQ(CheckSecurity((list + "NOBODY").c_str(), err_), 0);
  EXPECT_EQ(CheckSecurity(("NOBODY " + list).c_str(), err_), 200);
  err_.Take();
}

// The whole value is one group code in this mode, so SMITH fails although it is a user, and LEGAL
// ACCT fails although both groups exist. The message quotes all ten characters, not the eight used
// for a lookup.
TEST_F(ValidateTest, SecuritySingleGroupMode) {
  Open("Y");
  EXPECT_EQ(CheckSecurity("LEGAL", err_), 0);
  EXPECT_EQ(CheckSecurity("SMITH", err_), 200);
  EXPECT_EQ(err_.Take(), "Security code (SMITH) is not valid.\n");
  EXPECT_EQ(CheckSecurity("LEGAL ACCT", err_), 200);
  EXPECT_EQ(err_.Take(), "Security code (LEGAL ACCT) is not valid.\n");
}

// codes and marked grow together, so equal positions belong to the same call. With stopAt at -1 no
// size can match, and Record accepts every code.
struct Seen {
  std::vector<std::string> codes;
  std::vector<bool> marked;
  int stopAt = -1;
};

int Record(const char* code, bool marked, void* context) {
  auto* seen = static_cast<Seen*>(context);
  seen->codes.push_back(code);
  seen->marked.push_back(marked);
  // With stopAt 2 the size is 1 after the first call, giving 0, and 2 after the second, giving 7.
  return static_cast<int>(seen->codes.size()) == seen->stopAt ? 7 : 0;
}

TEST_F(ValidateTest, SplitSecurityListOrderMarksAndStops) {
  Open("L");
  Seen forward;
  EXPECT_EQ(SplitSecurityList("A-V  B C-X D-", false, Record, &forward), 0);
  EXPECT_EQ(forward.codes, (std::vector<std::string>{"A", "B", "C-X", "D-"}));
  EXPECT_EQ(forward.marked, (std::vector<bool>{true, false, false, false}));
  Seen reverse;
  // The suffix is cut in this direction too: the last code handed over is A, not A-V.
  EXPECT_EQ(SplitSecurityList("A-V B C", true, Record, &reverse), 0);
  EXPECT_EQ(reverse.codes, (std::vector<std::string>{"C", "B", "A"}));
  Seen stop;
  stop.stopAt = 2;
  // The 7 from Record comes back unchanged, and C is not handed over.
  EXPECT_EQ(SplitSecurityList("A B C", false, Record, &stop), 7);
  EXPECT_EQ(stop.codes.size(), 2u);
  Seen none;
  EXPECT_EQ(SplitSecurityList("   ", false, Record, &none), 512);
  EXPECT_TRUE(none.codes.empty());
}

// The names are writable arrays because the check rewrites them: letters become capitals and
// trailing blanks go. A name that fails is rewritten as well, which is why the message says LINUX.
TEST_F(ValidateTest, EnvironmentNamesNormaliseInPlace) {
  Open("Y");
  char win[] = "win";
  EXPECT_EQ(CheckEnvironmentName(win, err_), 0);
  EXPECT_STREQ(win, "WIN");
  char nt[] = "nt  ";
  EXPECT_EQ(CheckEnvironmentName(nt, err_), 0);
  EXPECT_STREQ(nt, "NT");
  char net[] = "NET";  // the last of the eight strings
  EXPECT_EQ(CheckEnvironmentName(net, err_), 0);
  char linux_[] = "linux";
  EXPECT_EQ(CheckEnvironmentName(linux_, err_), 200);
  EXPECT_EQ(err_.Take(), "Environment name (LINUX) is not valid.\n");
  char empty[] = "";
  EXPECT_EQ(CheckEnvironmentName(empty, err_), 200);
  err_.Take();
}

struct FieldCase {
  const char* field;
  const char* value;
  int which;
  int expected;
  const char* message;
};

// An empty To fails for revisor but passes for InUse, whose own check accepts it; author refuses
// even an empty From. The mode is Y, so ACCT is read as a single group.
TEST_F(ValidateTest, ValidateFieldValueDispatch) {
  Open("Y");
  const FieldCase cases[] = {
      {"InUse", "yes", kToValue, 0, ""},
      {"InUse", "c", kToValue, 0, ""},
      {"InUse", "", kToValue, 0, ""},
      {"InUse", "X", kToValue, 200, "In Use flag (X) is not valid.\n"},
      {"status", "e", kToValue, 0, ""},
      {"status", "", kFromValue, 0, ""},
      {"status", "Q", kToValue, 200, "Status (Q) is not valid.\n"},
      {"revisor", "", kFromValue, 0, ""},  // blank From allowed
      {"revisor", "", kToValue, 200, "User code () is not valid.\n"},
      {"author", "", kFromValue, 200, "User code () is not valid.\n"},
      {"author", "jones", kToValue, 0, ""},
      {"type", "MEMO", kFromValue, 0, ""},
      {"type", "FAX", kToValue, 200, "Document Type (FAX) is not valid.\n"},
      {"application", "WP", kToValue, 0, ""},
      {"security", "ACCT", kToValue, 0, ""},
      {"homeDS", "BRANCH", kToValue, 0, ""},
      {"homeDS", "NOWHERE", kToValue, 200, "Dataset code (NOWHERE) is not valid.\n"},
      {"environment", "mac", kToValue, 0, ""},
      {"environment", "AMIGA", kToValue, 200, "Environment name (AMIGA) is not valid.\n"},
      {"name", "anything", kToValue, 0, ""},
      {"daterevised", "", kFromValue, 0, ""},
      {"datecreated", "not a date", kToValue, 0, ""},  // dates have no check
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(std::string(c.field) + "=" + c.value);
    int n = FindField(c.field, 0, nullptr);
    // A negative index must not reach ValidateFieldValue, so an unknown field name ends the test
    // here.
    ASSERT_GE(n, 0);
    char text[81];
    // The check may rewrite its text, so each case works on a copy, cut to 80 characters and a
    // closing zero.
    std::snprintf(text, sizeof text, "%s", c.value);
    EXPECT_EQ(ValidateFieldValue(n, text, c.which, err_), c.expected);
    EXPECT_EQ(err_.Take(), c.message);
  }
  // The environment check leaves the caller's text normalised.
  char env[] = "unix";
  EXPECT_EQ(ValidateFieldValue(FN_ENVIRONMENT, env, kToValue, nullptr), 0);
  EXPECT_STREQ(env, "UNIX");
}

}  // namespace
