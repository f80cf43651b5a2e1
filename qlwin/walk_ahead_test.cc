// A long walk on a server has the batch after the rows it holds on its way
// (read ahead while the caller goes through them). These tests write into
// that batch, let another process commit into it, leave the walk with the
// batch on its way, and cut the connection under it: the walk gives what a
// read now would give, and every other call works as if nothing were on
// its way. On dataset.db the same calls must give the same results.
//
// The profiles are 2, 4, ... 600. A walk from 2 holds rows in batches that
// grow (8, 32, 128, ...): by the time it gives 24 it holds up to 82 and the
// next batch (84 on) is on its way; by 90 the one after (340 on).
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "qlwin/engine_test_fixture.h"
#include "qlwin/other_connection_test_support.h"
#include "qlwin/other_process_test_support.h"

namespace {

constexpr uint32_t kLast = 600;

class WalkAheadTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    for (uint32_t d = 2; d <= kLast; d += 2) ASSERT_EQ(EngInsert(kTabProfile, Profile(d).data()), 0);
    ASSERT_EQ(EngCommit(), 0);
    // Nothing read ahead goes for its age during a test.
    ASSERT_EQ(EngSetSetting("group_ms", "60000"), 0);
    EngSetRollbackHook([](void*) { ++rollbacks_; }, nullptr);
    rollbacks_ = 0;
  }

  void TearDown() override {
    EngSetRollbackHook(nullptr, nullptr);
    other_.Finish();
    EngineTest::TearDown();
  }

  static std::string NameOf(const Rec& rec) {
    char name[64] = {};
    layout::GetText(rec.data(), layout::profile::kName, name, sizeof name);
    return name;
  }

  // Whether the walk's text (Rest) has doc with name; name null: doc at all.
  static bool Has(const std::string& rest, uint32_t doc, const char* name = nullptr) {
    std::string line = "\n" + std::to_string(doc) + " " + (name != nullptr ? std::string(name) + "\n" : "");
    return ("\n" + rest).find(line) != std::string::npos;
  }

  // The profile as stored now (read before a walk: the cursor then stays
  // where the walk is, as QL_update leaves it).
  static Rec Stored(uint32_t doc) {
    Rec rec = Profile(doc);
    EXPECT_EQ(EngGetEqual(kTabProfile, 1, rec.data()), 0) << doc;
    return rec;
  }

  // Rewrites the profile read as as_read with a new name and number.
  static int Rewrite(const Rec& as_read, uint32_t doc, const char* name) {
    Rec changed = as_read;
    layout::PutU32(changed.data(), layout::profile::kDocNumber, doc);
    layout::PutText(changed.data(), layout::profile::kName, name);
    return QL_update(kTabProfile, as_read.data(), changed.data());
  }

  // Starts a walk by document number at 2 and goes on to doc; rec holds it.
  static void WalkTo(uint32_t doc, Rec* rec) {
    *rec = Profile(2);
    ASSERT_EQ(EngGetEqual(kTabProfile, 1, rec->data()), 0);
    GoOn(doc, rec);
  }

  static void GoOn(uint32_t doc, Rec* rec) {
    while (DocOf(*rec) < doc) {
      uint32_t at = DocOf(*rec);
      ASSERT_EQ(EngGetNext(kTabProfile, 1, rec->data()), 0) << "after " << at << ": " << LastText();
    }
    ASSERT_EQ(DocOf(*rec), doc);
  }

  // The rest of the walk, "number name" a profile, one a line.
  static std::string Rest(Rec* rec) {
    std::string out;
    while (EngGetNext(kTabProfile, 1, rec->data()) == 0)
      out += std::to_string(DocOf(*rec)) + " " + NameOf(*rec) + "\n";
    return out;
  }

  static std::string LastText() {
    char text[200] = {};
    EngGetErrorText(text, sizeof text);
    return text;
  }

  // The other process (RenamingProcess), started with this dataset closed.
  void StartOther(const std::vector<std::vector<uint32_t>>& steps) {
    ASSERT_EQ(EngCloseDataset(), 0);
    ASSERT_TRUE(other_.Start([this] { return Open("TESTER"); }, steps));
    ASSERT_EQ(Open("TESTER"), 0);
    ASSERT_EQ(EngSetSetting("group_ms", "60000"), 0);
  }

  // Lets the other process do its next step, then gives its commit's
  // notification time to come; false when the step failed.
  bool OtherStep() {
    bool ok = other_.Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return ok;
  }

  static int rollbacks_;
  RenamingProcess other_;
};

int WalkAheadTest::rollbacks_ = 0;

// This process rewrites rows of the batches on their way, and moves rows
// into them and out of them (a new document number), with its group left
// open or committed at once: the walk gives them as they are now.
TEST_F(WalkAheadTest, OwnWritesIntoTheBatchOnItsWayAreSeen) {
  for (bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "each write committed" : "the group left open");
    const char* mine = commit ? "committed" : "mine";
    const uint32_t s = commit ? 2 : 0;  // other rows the second time
    Rec near = Stored(100 + s), near_moved = Stored(120 + s), far = Stored(400 + s),
        far_moved = Stored(500 + s);
    Rec rec;
    WalkTo(24, &rec);
    ASSERT_EQ(Rewrite(near, 100 + s, mine), 0) << LastText();
    ASSERT_EQ(Rewrite(near_moved, 121 + s, mine), 0) << LastText();
    if (commit) {
      ASSERT_EQ(EngCommit(), 0);
    }
    GoOn(90, &rec);
    ASSERT_EQ(Rewrite(far, 400 + s, mine), 0) << LastText();
    ASSERT_EQ(Rewrite(far_moved, 501 + s, mine), 0) << LastText();
    if (commit) {
      ASSERT_EQ(EngCommit(), 0);
    }
    std::string rest = Rest(&rec);
    // The walk goes on from 90 as a new one would.
    Rec fresh = Profile(90);
    ASSERT_EQ(EngGetEqual(kTabProfile, 1, fresh.data()), 0);
    EXPECT_EQ(rest, Rest(&fresh));
    EXPECT_TRUE(Has(rest, 100 + s, mine)) << rest;
    EXPECT_TRUE(Has(rest, 121 + s, mine)) << rest;
    EXPECT_FALSE(Has(rest, 120 + s)) << rest;
    EXPECT_TRUE(Has(rest, 400 + s, mine)) << rest;
    EXPECT_TRUE(Has(rest, 501 + s, mine)) << rest;
    EXPECT_FALSE(Has(rest, 500 + s)) << rest;
    EXPECT_TRUE(Has(rest, 98 - s, "doc")) << rest;
    ASSERT_EQ(EngCommit(), 0);
  }
}

// Another process commits changes of rows in the batch on its way: while
// the batch is still on its way (its result comes before the commit's
// notification; 84 is the batch's first row), and after a read of another
// table made this process take it in.
TEST_F(WalkAheadTest, AnotherProcessCommitIntoTheBatchOnItsWayIsSeen) {
  StartOther({{84, 100}, {400}});
  Rec rec;
  WalkTo(24, &rec);
  ASSERT_TRUE(OtherStep());
  if (!OnServer(dir_)) {  // the read snapshot ends
    ASSERT_EQ(EngCommit(), 0);
  }
  GoOn(84, &rec);
  EXPECT_EQ(NameOf(rec), "theirs");
  GoOn(90, &rec);
  unsigned char user[layout::user::kSize] = {};
  ASSERT_EQ(EngGetLast(kTabUser, 1, user), 0) << LastText();
  ASSERT_TRUE(OtherStep());
  if (!OnServer(dir_)) {
    ASSERT_EQ(EngCommit(), 0);
  }
  std::string rest = Rest(&rec);
  EXPECT_TRUE(Has(rest, 100, "theirs")) << rest;
  EXPECT_TRUE(Has(rest, 400, "theirs")) << rest;
  EXPECT_TRUE(Has(rest, 402, "doc")) << rest;
}

// A walk left with its batch on its way: every other call after it gives
// what it must: the commit of the group the walk ran in, a write with its
// savepoint, a walk the other way, a walk of another table, a look-up.
TEST_F(WalkAheadTest, AWalkLeftWithItsBatchOnItsWayDisturbsNothing) {
  auto user = [](const char* code) {
    Rec u(layout::user::kSize, 0);
    layout::PutText(u.data(), layout::user::kCode, code);
    return u;
  };
  // (The rewrite's statement prepared before: it goes out at once below.)
  ASSERT_EQ(Rewrite(Stored(300), 300, "first"), 0) << LastText();
  ASSERT_EQ(EngCommit(), 0) << LastText();
  Rec stored = Stored(300);
  Rec rec;
  // A group without activity records: its commit is the next statement.
  ASSERT_EQ(EngInsert(kTabUser, user("OTHER").data()), 0);
  WalkTo(24, &rec);
  ASSERT_EQ(EngCommit(), 0) << LastText();
  // A write that goes with its operation's savepoint.
  ASSERT_EQ(EngInsert(kTabUser, user("OTHER2").data()), 0);
  WalkTo(24, &rec);
  ASSERT_EQ(Rewrite(stored, 300, "renamed"), 0) << LastText();
  ASSERT_EQ(EngCommit(), 0) << LastText();
  // The other way from where the walk was.
  for (uint32_t d = 22; d >= 2; d -= 2) {
    ASSERT_EQ(EngGetPrev(kTabProfile, 1, rec.data()), 0) << LastText();
    EXPECT_EQ(DocOf(rec), d);
  }
  EXPECT_NE(EngGetPrev(kTabProfile, 1, rec.data()), 0);
  WalkTo(24, &rec);
  Rec last = user("");
  ASSERT_EQ(EngGetLast(kTabUser, 1, last.data()), 0) << LastText();
  EXPECT_TRUE(layout::TextIs(last.data(), layout::user::kCode, "TESTER"));
  std::string rest = Rest(&rec);
  EXPECT_TRUE(Has(rest, 26, "doc")) << rest;
  EXPECT_TRUE(Has(rest, 300, "renamed")) << rest;
  EXPECT_EQ(std::count(rest.begin(), rest.end(), '\n'), (kLast - 24) / 2);
  WalkTo(24, &rec);
  Rec look = Profile(300);
  ASSERT_EQ(EngGetEqual(kTabProfile, 1, look.data()), 0) << LastText();
  EXPECT_EQ(NameOf(look), "renamed");
  EXPECT_EQ(OtherConnectionCount(dir_, "SELECT count(*) FROM users"), 3);
  EXPECT_EQ(rollbacks_, 0);
}

// The connection is cut while a batch is on its way. Between groups the
// walk goes on, on a new connection; inside a group the read that meets the
// loss fails, the group's commit fails and undoes it whole, and the next
// calls connect again.
TEST_F(WalkAheadTest, ALostConnectionWithABatchOnItsWay) {
  if (!OnServer(dir_)) GTEST_SKIP() << "a dataset in dataset.db has no connection to lose";
  Rec rec;
  WalkTo(24, &rec);
  ASSERT_EQ(CutServerConnection(dir_), "");
  std::string rest = Rest(&rec);
  Rec fresh = Profile(24);
  ASSERT_EQ(EngGetEqual(kTabProfile, 1, fresh.data()), 0) << LastText();
  EXPECT_EQ(rest, Rest(&fresh));
  EXPECT_EQ(std::count(rest.begin(), rest.end(), '\n'), (kLast - 24) / 2);
  EXPECT_EQ(rollbacks_, 0);

  ASSERT_EQ(EngInsert(kTabProfile, Profile(kLast + 2).data()), 0);
  WalkTo(24, &rec);
  ASSERT_EQ(CutServerConnection(dir_), "");
  int rc = 0;
  while (rc == 0 && DocOf(rec) < kLast + 2) rc = EngGetNext(kTabProfile, 1, rec.data());
  EXPECT_EQ(rc, -1) << "the walk inside the lost group ended at " << DocOf(rec);
  EXPECT_NE(LastText().find("connection to the dataset's server is lost"), std::string::npos)
      << LastText();
  EXPECT_EQ(EngCommit(), -1);
  EXPECT_NE(LastText().find("writes since the last commit are lost"), std::string::npos)
      << LastText();
  EXPECT_EQ(rollbacks_, 1);
  EXPECT_EQ(OtherConnectionCount(dir_, "SELECT count(*) FROM profiles"), kLast / 2);
  WalkTo(24, &rec);
  rest = Rest(&rec);
  EXPECT_EQ(std::count(rest.begin(), rest.end(), '\n'), (kLast - 24) / 2);
  EXPECT_FALSE(Has(rest, kLast + 2));
}

}  // namespace
