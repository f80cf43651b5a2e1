// CompoundDocs on a real dataset: every case of the two compound numbers,
// the back-out of a half-done new compound, and each message.
#include "import/compound_docs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "lib/engine/dataset.h"
#include "lib/testing/dataset.h"
#include "lib/testing/faults.h"
#include "lib/testing/scratch.h"
#include "lib/testing/streams.h"
#include "qlwin/qlwin.h"

namespace {

namespace lp = layout::profile;

// Each test stores profiles with chosen compound numbers in a dataset opened for it, runs
// CompoundDocs on them, then compares the numbers read back and the text captured in err_.
class CompoundDocsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsigned char control[kControlSize] = {};
    qltest::MakeControl(control, {});
    dataset_ = std::make_unique<qltest::OpenTestDataset>(dir_, control);
  }
  // Clears a fault that a test leaves set, so it cannot fail calls made by the next one.
  void TearDown() override { qltest::SetFaults(nullptr); }

  static void Add(DocNumber doc, DocNumber compound) {
    ProfileRecord p;
    std::memset(p.bytes, 0, sizeof p.bytes);
    SetProfileDocNumber(p, doc);
    layout::PutU32(p.bytes, lp::kCompoundNumber, compound);
    qltest::Insert(kTabProfile, p.bytes);
  }
  // Reads the stored profile afresh, so a check sees what reached the dataset. A failed read gives
  // 99999, a value none of the case tables expects.
  static DocNumber CompoundOf(DocNumber doc) {
    ProfileRecord p;
    std::memset(p.bytes, 0, sizeof p.bytes);
    SetProfileDocNumber(p, doc);
    if (EngGetEqual(kTabProfile, 1, p.bytes) != 0) return 99999;
    return ProfileCompoundNumber(p);
  }
  int Compound(DocNumber a, DocNumber b, unsigned flags = kCompoundFirstNumber) {
    return CompoundDocs(a, b, flags, err_.get());
  }

  // Declared first because err_ is built from its path and SetUp opens the dataset in it; members
  // are destroyed in reverse order, so both go before it.
  qltest::ScratchDir dir_;
  std::unique_ptr<qltest::OpenTestDataset> dataset_;
  qltest::CapturedStream err_{dir_ / "err"};
};

TEST_F(CompoundDocsTest, TheFourCasesOfTheTwoNumbers) {
  struct Case {
    const char* name;
    DocNumber ca, cb;   // before
    int result;
    // A 1 here stands for A's document number, which differs from case to case; other values are
    // compared as they are.
    DocNumber wantA, wantB;
  };
  const Case cases[] = {
      {"a new compound takes the first number", 0, 0, kDone, 1, 1},
      {"B joins A's compound", 500, 0, kDone, 500, 500},
      {"A joins B's compound", 0, 600, kDone, 600, 600},
      {"both in compounds: nothing changes", 500, 600, kWarning, 500, 600},
      {"both in the same compound: nothing changes", 700, 700, kWarning, 700, 700},
  };
  DocNumber next = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocNumber a = next++, b = next++;
    Add(a, c.ca);
    Add(b, c.cb);
    EXPECT_EQ(Compound(a, b), c.result);
    EXPECT_EQ(CompoundOf(a), c.wantA == 1 ? a : c.wantA);
    EXPECT_EQ(CompoundOf(b), c.wantB == 1 ? a : c.wantB);
    EXPECT_EQ(err_.Take(), "");
  }
}

TEST_F(CompoundDocsTest, WithoutTheFlagANewNumberIsDrawn) {
  Add(10, 0);
  Add(11, 0);
  ASSERT_EQ(Compound(10, 11, 0), kDone);
  // The drawn number is above both document numbers, so it cannot be the 10 that the flag would
  // have given.
  EXPECT_GT(CompoundOf(10), 11u);
  EXPECT_EQ(CompoundOf(10), CompoundOf(11));
  Add(12, 0);
  Add(13, 0);
  // The fault names a function, which of its calls fails, and the two codes the error text then
  // shows. Counting starts here, so the earlier draw for 10 and 11 does not count.
  qltest::SetFaults("EngNewDocNumber:1:-1:-7");
  EXPECT_EQ(Compound(12, 13, 0), kFailed);
  EXPECT_EQ(err_.Take(), "Could not get new document number, so could not compound docs\n"
                         "  Error: (-1, -7) Database error\n");
  EXPECT_EQ(CompoundOf(12), 0u);
  EXPECT_EQ(CompoundOf(13), 0u);
}

TEST_F(CompoundDocsTest, AMissingDocumentIsReported) {
  Add(20, 0);
  EXPECT_EQ(Compound(21, 20), kFailed);
  EXPECT_EQ(err_.Take(), "Document number 21 not found (could not be compounded)\n"
                         "  Error: (-1, -101) Record not found\n");
  EXPECT_EQ(Compound(20, 22), kFailed);
  EXPECT_EQ(err_.Take(), "Document number 22 not found (could not be compounded)\n"
                         "  Error: (-1, -101) Record not found\n");
  // Both profiles are read before either is written, so a missing one on either side leaves
  // document 20 at 0.
  EXPECT_EQ(CompoundOf(20), 0u);
}

// Each write that can fail: the message, and both documents as they were
// (the new compound's first half backed out), or B left alone in its
// compound when even the back-out fails.
TEST_F(CompoundDocsTest, FailedWritesLeaveBothAsTheyWere) {
  struct Case {
    const char* name;
    DocNumber ca, cb;
    const char* fault;
    const char* messages;
    DocNumber wantB;   // 0 or 1 (= A's number)
  };
  // CompoundDocs reads A, then B, so EngGetEqual call 3 is A's reread. A new compound updates B,
  // then A, then B again only to back out: QL_update call 2 is A's write, and 2+ makes the
  // back-out fail as well.
  const Case cases[] = {
      {"B's join", 900, 0, "QL_update:1:-1:-110",
       "Document number %B not updated (could not be compounded)\n"
       "  Error: (-1, -110) Record changed by another user\n", 0},
      {"A's join", 0, 900, "QL_update:1:-1:-110",
       "Document number %A not updated (could not be compounded)\n"
       "  Error: (-1, -110) Record changed by another user\n", 900},
      {"A's reread for its join", 0, 900, "EngGetEqual:3:-1:-107",
       "Document number %A not found (could not be compounded)\n"
       "  Error: (-1, -107) I/O error\n", 900},
      {"the new compound's first half", 0, 0, "QL_update:1:-1:-107",
       "Could update doc %B, so could not compound docs\n"
       "  Error: (-1, -107) I/O error\n", 0},
      {"the new compound's second half: backed out", 0, 0, "QL_update:2:-1:-110",
       "Failure accurred, try to back out update\n"
       "  Error: (-1, -110) Record changed by another user\n", 0},
      {"A's reread for the second half: backed out", 0, 0, "EngGetEqual:3:-1:-107",
       "Failure accurred, try to back out update\n"
       "  Error: (-1, -107) I/O error\n", 0},
      {"the back-out fails too", 0, 0, "QL_update:2+:-1:-110",
       "Failure accurred, try to back out update\n"
       "  Error: (-1, -110) Record changed by another user\n"
       "Failed to backout update\n"
       "  Error: (-1, -110) Record changed by another user\n", 1},
  };
  DocNumber next = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocNumber a = next++, b = next++;
    Add(a, c.ca);
    Add(b, c.cb);
    // Set after the two inserts and cleared before CompoundOf, whose own EngGetEqual must not be
    // faulted.
    qltest::SetFaults(c.fault);
    EXPECT_EQ(Compound(a, b), kFailed);
    qltest::SetFaults(nullptr);
    std::string want = c.messages;
    // Puts this case's numbers into the text: in the first case B is 101, so %B becomes 101.
    for (auto [mark, doc] : {std::pair{"%A", a}, std::pair{"%B", b}}) {
      size_t at = want.find(mark);
      if (at != std::string::npos) want.replace(at, 2, std::to_string(doc));
    }
    EXPECT_EQ(err_.Take(), want);
    EXPECT_EQ(CompoundOf(a), c.ca);
    // Only a wantB of 1 changes this check: the failed back-out leaves B with A's number.
    // Otherwise B must still have cb.
    EXPECT_EQ(CompoundOf(b), c.wantB == 1 ? a : c.cb);
  }
}

}  // namespace
