// Program state kept between runs and activity in stored order: the two
// engine calls billing stands on.
#include <string>
#include <vector>

#include "qlwin/layout/activity.h"
#include "qlwin/engine_test_fixture.h"

namespace {

namespace a = layout::activity;
namespace p = layout::profile;

class ProgramStateTest : public EngineTest {
 protected:
  // The stored value of name, or "<none>" / "<error D>".
  static std::string State(const char* name) {
    char out[256];
    int rc = EngGetProgramState(name, out, sizeof out);
    if (rc == 0) return out;
    if (EngGetLastError() == kEngNotFound) return "<none>";
    return "<error " + std::to_string(EngGetLastError()) + ">";
  }

  // (position, document, text) of every activity record after `after`,
  // read `chunk` at a time.
  struct Stored {
    int64_t pos;
    uint32_t doc;
    std::string text;
  };
  static std::vector<Stored> ReadAll(int64_t after, int chunk = 100) {
    std::vector<Stored> all;
    std::vector<int64_t> pos(chunk);
    std::vector<unsigned char> recs(static_cast<size_t>(chunk) * a::kSize);
    for (;;) {
      int n = EngReadStoredActivity(after, chunk, pos.data(), recs.data());
      EXPECT_GE(n, 0);
      if (n <= 0) return all;
      for (int i = 0; i < n; ++i) {
        const unsigned char* r = recs.data() + static_cast<size_t>(i) * a::kSize;
        all.push_back({pos[i], layout::GetU32(r, a::kDocNumber), layout::TextString(r, a::kText)});
        after = pos[i];
      }
    }
  }
};

TEST_F(ProgramStateTest, AValueIsStoredOnlyOverTheValueTheCallerSaw) {
  EXPECT_EQ(State("billing"), "<none>");
  EXPECT_EQ(EngPutProgramState("billing", nullptr, "one"), 0);
  EXPECT_EQ(State("billing"), "one");
  // Whoever did not see "one" is refused, and nothing changes.
  EXPECT_EQ(EngPutProgramState("billing", nullptr, "two"), -1);
  EXPECT_EQ(EngGetLastError(), kEngChangedByOther);
  EXPECT_EQ(EngPutProgramState("billing", "zero", "two"), -1);
  EXPECT_EQ(EngGetLastError(), kEngChangedByOther);
  EXPECT_EQ(State("billing"), "one");
  EXPECT_EQ(EngPutProgramState("billing", "one", "two"), 0);
  EXPECT_EQ(State("billing"), "two");
  // Names are separate.
  EXPECT_EQ(State("other"), "<none>");
  EXPECT_EQ(EngPutProgramState("other", nullptr, ""), 0);
  EXPECT_EQ(State("other"), "");
  EXPECT_EQ(State("billing"), "two");
}

TEST_F(ProgramStateTest, RefusalsLeaveTheValueAsItWas) {
  ASSERT_EQ(EngPutProgramState("billing", nullptr, "a long enough value"), 0);
  char small[8];
  EXPECT_EQ(EngGetProgramState("billing", small, sizeof small), -1);
  EXPECT_EQ(EngGetLastError(), kEngInvalidParam);
  ASSERT_EQ(EngBeginBatch(), 0);
  EXPECT_EQ(EngPutProgramState("billing", "a long enough value", "x"), -1);
  EXPECT_EQ(EngGetLastError(), kEngInvalidParam);
  ASSERT_EQ(EngEndBatch(0), 0);
  setenv("QL_FAULT", "EngPutProgramState:1:-1:-107", 1);
  EngFaultReset();
  EXPECT_EQ(EngPutProgramState("billing", "a long enough value", "y"), -1);
  EXPECT_EQ(EngGetLastError(), kEngIoError);
  EXPECT_EQ(State("billing"), "a long enough value");
  ASSERT_EQ(EngCloseDataset(), 0);
  EXPECT_EQ(EngGetProgramState("billing", small, sizeof small), -1);
  EXPECT_EQ(EngGetLastError(), kEngFileNotOpen);
}

// A put returns only once the value is stored: a process that ends at once
// afterwards, without closing (as a killed one would), leaves it, and the
// writes of its open group went first.
TEST_F(ProgramStateTest, APutIsCommittedWithTheGroupBeforeIt) {
  ASSERT_EQ(EngCloseDataset(), 0);
  std::string dir = dir_, strings = strings_;
  int rc = InChild([&] {
    if (EngOpenDataset(dir.c_str(), strings.c_str(), nullptr, "TESTER") != 0) return 1;
    Rec prof = Profile(7);
    if (EngInsert(kTabProfile, prof.data()) != 0) return 2;
    if (EngPutProgramState("billing", nullptr, "after 7") != 0) return 3;
    _exit(0);  // no close, no exit handlers
  });
  ASSERT_EQ(rc, 0);
  ASSERT_EQ(Open("TESTER"), 0);
  EXPECT_EQ(State("billing"), "after 7");
  Rec prof = Profile(7);
  EXPECT_EQ(EngGetEqual(kTabProfile, 1, prof.data()), 0);
}

TEST_F(ProgramStateTest, ActivityComesInTheOrderItWasStored) {
  // Key order would give document 1 first; stored order is 5, 1, 5.
  Rec five = Profile(5), one = Profile(1);
  ASSERT_EQ(EngInsert(kTabProfile, five.data()), 0);
  ASSERT_EQ(EngInsert(kTabProfile, one.data()), 0);
  Rec changed = five;
  layout::PutText(changed.data(), p::kName, "renamed");
  ASSERT_EQ(QL_update(kTabProfile, five.data(), changed.data()), 0);
  // The group is still open: its held records are read too.
  std::vector<Stored> all = ReadAll(0, 2);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].doc, 5u);
  EXPECT_EQ(all[0].text, "Profile added");
  EXPECT_EQ(all[1].doc, 1u);
  EXPECT_EQ(all[2].doc, 5u);
  EXPECT_EQ(all[2].text, "Profile changed");
  EXPECT_LT(all[0].pos, all[1].pos);
  EXPECT_LT(all[1].pos, all[2].pos);
  // After a position: only what was stored later.
  std::vector<Stored> rest = ReadAll(all[1].pos);
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0].pos, all[2].pos);
  EXPECT_TRUE(ReadAll(all[2].pos).empty());
  int64_t pos[4];
  unsigned char recs[4 * a::kSize];
  EXPECT_EQ(EngReadStoredActivity(0, 0, pos, recs), -1);
  EXPECT_EQ(EngGetLastError(), kEngInvalidParam);

  // Another process's later record comes after every position seen, even
  // for a document that sorts first.
  ASSERT_EQ(EngCloseDataset(), 0);
  std::string dir = dir_, strings = strings_;
  ASSERT_EQ(InChild([&] {
              if (EngOpenDataset(dir.c_str(), strings.c_str(), nullptr, "TESTER") != 0) return 1;
              Rec zero = Profile(0);
              layout::PutU32(zero.data(), p::kDocNumber, 0);
              return EngInsert(kTabProfile, zero.data()) == 0 && EngCloseDataset() == 0 ? 0 : 2;
            }),
            0);
  ASSERT_EQ(Open("TESTER"), 0);
  std::vector<Stored> later = ReadAll(all[2].pos);
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(later[0].doc, 0u);
  EXPECT_GT(later[0].pos, all[2].pos);
}

}  // namespace
