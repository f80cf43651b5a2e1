// The view mark: it stays while nothing a read of a watched profile gives
// can have changed, and changes when it can.

#include <chrono>
#include <thread>

#include "qlwin/other_connection_test_support.h"
#include "qlwin/engine_test_fixture.h"
#include "qlwin/qlwin_readahead.h"

namespace {

class ViewMarkTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    for (uint32_t d = 1; d <= 20; ++d) ASSERT_EQ(EngInsert(kTabProfile, Profile(d).data()), 0);
    ASSERT_EQ(EngCommit(), 0);
  }

  // Another connection (as another process would) commits sql.
  // (A server's engine hears of a commit by its notification: this one sends one.)
  void Elsewhere(const char* sql) {
    std::string server = std::string(sql) + "; NOTIFY " + ChannelOf(dir_);
    EXPECT_EQ(OtherConnection(dir_, sql, server), "");
  }

  static std::string ChannelOf(const std::string& dir) {
    PgDatasetFile file;
    return ReadPgDatasetFile(dir + "/", &file) == 0 ? "\"" + file.schema + "\"" : std::string();
  }

  int Rename(uint32_t doc, const char* name) {
    Rec rec = Profile(doc);
    if (EngGetEqual(kTabProfile, 1, rec.data()) != 0) return -1;
    Rec changed = rec;
    layout::PutText(changed.data(), layout::profile::kName, name);
    return QL_update(kTabProfile, rec.data(), changed.data());
  }
};

TEST_F(ViewMarkTest, StaysWhileNothingElseWasCommitted) {
  EngWatchProfiles(5, 15);
  uint64_t mark = EngViewMark();
  Rec rec = Profile(7);
  ASSERT_EQ(EngGetEqual(kTabProfile, 1, rec.data()), 0);
  EXPECT_EQ(EngViewMark(), mark);
  // A new read transaction, and a write group, with no commit of another
  // connection in between: the same view.
  ASSERT_EQ(EngCommit(), 0);
  EXPECT_EQ(EngViewMark(), mark);
  ASSERT_EQ(Rename(3, "outside the watch"), 0);
  ASSERT_EQ(Rename(16, "outside the watch"), 0);
  EXPECT_EQ(EngViewMark(), mark);
  ASSERT_EQ(EngCommit(), 0);
  EXPECT_EQ(EngViewMark(), mark);
}

TEST_F(ViewMarkTest, ChangesWithACommitOfAnotherConnection) {
  EngWatchProfiles(5, 15);
  uint64_t mark = EngViewMark();
  Elsewhere("DELETE FROM profiles WHERE id = 9");
  Rec rec = Profile(9);
  if (OnServer(dir_)) {
    // On a server every read sees the latest commits: the mark moves as
    // soon as the commit's notification is in.
    for (int i = 0; i < 500 && EngViewMark() == mark; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(EngViewMark(), mark);
    EXPECT_NE(EngGetEqual(kTabProfile, 1, rec.data()), 0);
    return;
  }
  // Inside the read snapshot the commit is not seen, nor is the mark moved.
  EXPECT_EQ(EngViewMark(), mark);
  EXPECT_EQ(EngGetEqual(kTabProfile, 1, rec.data()), 0);
  ASSERT_EQ(EngCommit(), 0);  // the snapshot ends
  EXPECT_NE(EngViewMark(), mark);
  EXPECT_NE(EngGetEqual(kTabProfile, 1, rec.data()), 0);
}

TEST_F(ViewMarkTest, ChangesWithAWriteOfAWatchedProfile) {
  EngWatchProfiles(5, 15);
  uint64_t mark = EngViewMark();
  ASSERT_EQ(Rename(15, "watched"), 0);
  uint64_t after = EngViewMark();
  EXPECT_NE(after, mark);
  // A delete and an insert in the watch, a rolled-back batch.
  Rec six = Profile(6);
  ASSERT_EQ(EngGetEqual(kTabProfile, 1, six.data()), 0);
  ASSERT_EQ(EngDelete(kTabProfile), 0);
  EXPECT_NE(EngViewMark(), after);
  after = EngViewMark();
  ASSERT_EQ(EngInsert(kTabProfile, Profile(6).data()), 0);
  EXPECT_NE(EngViewMark(), after);
  ASSERT_EQ(EngCommit(), 0);
  after = EngViewMark();
  ASSERT_EQ(EngBeginBatch(), 0);
  ASSERT_EQ(Rename(2, "not watched"), 0);
  EXPECT_EQ(EngViewMark(), after);
  ASSERT_EQ(EngEndBatch(0), 0);
  EXPECT_NE(EngViewMark(), after);
}

TEST_F(ViewMarkTest, ChangesWithAClose) {
  uint64_t mark = EngViewMark();
  ASSERT_EQ(EngCloseDataset(), 0);
  ASSERT_EQ(Open("TESTER"), 0);
  EXPECT_NE(EngViewMark(), mark);
}

// EngGetNextProfiles reads as EngGetNext calls would: from the cursor, one
// record after another, ending after the first beyond `last`, after max
// records, at the end of the table or at a failing read, with the cursor
// on the last record read; each read counts as an EngGetNext for faults.
TEST_F(ViewMarkTest, ProfilesReadInOneCallAsByEngGetNext) {
  struct Case {
    uint32_t from, last;
    int max;
    const char* faults;
    int result, count, then;  // then: what EngGetNext gives afterwards (a doc, 0 for -102)
  };
  const Case cases[] = {
      {3, 6, 10, nullptr, 0, 4, 8},             // 4..7, the 7 beyond 6 kept
      {3, 20, 5, nullptr, 0, 5, 9},             // max
      {17, 100, 10, nullptr, -1, 3, 0},         // 18..20, then the end
      {3, 20, 10, "EngGetNext:3:-1:-107", -1, 2, 6},
      {3, 20, 0, nullptr, 0, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    qltest::SetFaults(c.faults);
    Rec start = Profile(c.from);
    ASSERT_EQ(EngGetEqual(kTabProfile, 1, start.data()), 0);
    std::vector<unsigned char> out(layout::profile::kSize * 12, 0xEE);
    int count = -1;
    int rc = EngGetNextProfiles(c.last, out.data(), c.max, &count);
    EXPECT_EQ(rc, c.result);
    if (rc != 0) {
      EXPECT_EQ(EngGetLastError(), c.faults != nullptr ? -107 : kEngNoNext);
    }
    EXPECT_EQ(count, c.count);
    for (int i = 0; i < count; ++i)
      EXPECT_EQ(layout::GetU32(out.data() + i * layout::profile::kSize, layout::profile::kDocNumber),
                c.from + 1 + i);
    qltest::SetFaults(nullptr);
    Rec next(layout::profile::kSize);
    int got = EngGetNext(kTabProfile, 1, next.data());
    EXPECT_EQ(got == 0 ? layout::GetU32(next.data(), layout::profile::kDocNumber) : 0, c.then);
  }
}

}  // namespace
