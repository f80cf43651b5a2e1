// What a reader sees of another process's commits while it walks: rows it
// read ahead that another process changed are read again, and the view
// mark moves for a change of a watched profile (on a server: only then).
#include <chrono>
#include <thread>

#include "qlwin/engine_test_fixture.h"
#include "qlwin/other_connection_test_support.h"
#include "qlwin/other_process_test_support.h"
#include "qlwin/qlwin_readahead.h"

namespace {

using Rec = std::vector<unsigned char>;

class OtherCommitsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    for (uint32_t d = 1; d <= 100; ++d) ASSERT_EQ(EngInsert(kTabProfile, Profile(d).data()), 0);
    ASSERT_EQ(EngCommit(), 0);
    ASSERT_EQ(EngSetSetting("group_ms", "60000"), 0);
  }

  void TearDown() override {
    other_.Finish();
    EngineTest::TearDown();
  }

  // The other process (RenamingProcess), started with this dataset closed.
  void StartOther(const std::vector<std::vector<uint32_t>>& steps) {
    ASSERT_EQ(EngCloseDataset(), 0);
    ASSERT_TRUE(other_.Start([this] { return Open("TESTER"); }, steps));
    ASSERT_EQ(Open("TESTER"), 0);
  }

  // Lets the other process do its next step; true once it has committed.
  bool OtherStep() { return other_.Step(); }

  static bool IsTheirs(const Rec& rec) { return layout::TextIs(rec.data(), layout::profile::kName, "theirs"); }

  RenamingProcess other_;
};

// The reader's walk lasts longer than any wait here (group_ms), so what it
// read ahead goes only because it heard of the other's commit. A commit's
// notification comes in a moment; the reader gives it kHeard.
constexpr auto kHeard = std::chrono::milliseconds(500);

TEST_F(OtherCommitsTest, AWalkSeesWhatAnotherProcessChangedInTheRowsItReadAhead) {
  StartOther({{90}, {5}, {50}});
  const bool server = OnServer(dir_);
  EngWatchProfiles(40, 60);
  uint64_t mark = EngViewMark();
  Rec rec = Profile(1);
  ASSERT_EQ(EngGetEqual(kTabProfile, 1, rec.data()), 0);
  for (uint32_t d = 2; d <= 3; ++d) {
    ASSERT_EQ(EngGetNext(kTabProfile, 1, rec.data()), 0);
    ASSERT_EQ(DocOf(rec), d);
  }
  // A profile that the walk does not hold and nobody watches.
  ASSERT_TRUE(OtherStep());
  std::this_thread::sleep_for(kHeard);
  ASSERT_EQ(EngGetNext(kTabProfile, 1, rec.data()), 0);
  ASSERT_EQ(DocOf(rec), 4u);
  EXPECT_FALSE(IsTheirs(rec));
  if (server) {
    EXPECT_EQ(EngViewMark(), mark);  // a commit of no watched profile
  }

  // One that the walk holds read ahead.
  ASSERT_TRUE(OtherStep());
  if (server) {
    std::this_thread::sleep_for(kHeard);
  } else {
    ASSERT_EQ(EngCommit(), 0);  // the read snapshot ends
  }
  ASSERT_EQ(EngGetNext(kTabProfile, 1, rec.data()), 0);
  ASSERT_EQ(DocOf(rec), 5u);
  EXPECT_TRUE(IsTheirs(rec));

  // A watched one: the mark moves.
  mark = EngViewMark();
  ASSERT_TRUE(OtherStep());
  if (server) {
    for (int i = 0; i < 500 && EngViewMark() == mark; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } else {
    ASSERT_EQ(EngCommit(), 0);
  }
  EXPECT_NE(EngViewMark(), mark);
  // The rest of the walk: every profile once, the changed ones as changed.
  uint32_t count = 5;
  while (EngGetNext(kTabProfile, 1, rec.data()) == 0) {
    ++count;
    ASSERT_EQ(DocOf(rec), count);
    EXPECT_EQ(IsTheirs(rec), count == 50 || count == 90) << count;
  }
  EXPECT_EQ(count, 100u);
}

// A walk by another key than the document number holds rows in that key's
// order: a profile written by another process drops it whatever its number.
TEST_F(OtherCommitsTest, AWalkByTheCompoundKeySeesAChangeOfAnyProfile) {
  StartOther({{6}});
  // Compound numbers are all 0: the second key orders by document number.
  Rec rec = Profile(1);
  ASSERT_EQ(EngGetEqual(kTabProfile, 2, rec.data()), 0);
  ASSERT_EQ(EngGetNext(kTabProfile, 2, rec.data()), 0);
  ASSERT_EQ(DocOf(rec), 2u);
  ASSERT_TRUE(OtherStep());
  if (OnServer(dir_)) {
    std::this_thread::sleep_for(kHeard);
  } else {
    ASSERT_EQ(EngCommit(), 0);
  }
  for (uint32_t d = 3; d <= 6; ++d) {
    ASSERT_EQ(EngGetNext(kTabProfile, 2, rec.data()), 0);
    ASSERT_EQ(DocOf(rec), d);
    EXPECT_EQ(IsTheirs(rec), d == 6) << d;
  }
}

}  // namespace
