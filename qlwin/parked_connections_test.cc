// A closed dataset's connection kept for the next open: what a program sees
// must be exactly a close and an open.
#include <sqlite3.h>

#include <cstdio>

#include "qlwin/engine_test_fixture.h"
#include "qlwin/layout/activity.h"
#include "qlwin/parked_connections.h"
#include "qlwin/qlwin_move.h"

namespace {

// Runs each test with keeping switched on, so a close parks the connection and the next open of
// the same directory may take it back. The tests then look for whatever could leak through such a
// reuse: cursors, user, locks, settings, or a file since replaced. Another process is played by
// InChild, another connection by plain SQLite.
class ParkedConnectionTest : public EngineTest {
 protected:
  // Switched on before the fixture's own set-up, so that every close from then on can park.
  void SetUp() override {
    EngKeepClosedConnections(1);
    EngineTest::SetUp();
  }
  // The reverse order: a close in the fixture's teardown may still park, and switching keeping off
  // then closes whatever is left. The list and the switch are process-wide and would otherwise
  // reach the next test.
  void TearDown() override {
    EngineTest::TearDown();
    EngKeepClosedConnections(0);
  }

  // A second dataset beside the fixture's, with the user TESTER.
  std::string MakeDataset(const char* name, const char* code) {
    // Needs no dataset open, and leaves the new one closed, hence parked as the newest. The checks
    // are EXPECT because ASSERT cannot be used in a function that returns a value.
    std::string dir = root_ + "/" + name;
    unsigned char control[kControlSize] = {};
    layout::PutText(control, layout::control::kDatasetCode, code);
    EXPECT_EQ(EngCreateDataset(dir.c_str(), control), 0);
    // Opened without a user: TESTER does not exist until the insert below.
    EXPECT_EQ(EngOpenDataset(dir.c_str(), strings_.c_str(), nullptr, nullptr), 0);
    unsigned char user[layout::user::kSize] = {};
    layout::PutText(user, layout::user::kCode, "TESTER");
    EXPECT_EQ(EngInsert(kTabUser, user), 0);
    EXPECT_EQ(EngCloseDataset(), 0);
    return dir;
  }

  static std::string DatasetCode() {
    unsigned char control[kControlSize] = {};
    if (EngReadControl(control) != 0) return "?";
    return layout::FieldPtr(control, layout::control::kDatasetCode);
  }
};

TEST_F(ParkedConnectionTest, AReopenSeesWhatAnotherProcessCommittedMeanwhile) {
  Rec p = Profile(10);
  layout::PutText(p.data(), layout::profile::kType, "MEMO");
  ASSERT_EQ(EngInsert(kTabProfile, p.data()), 0);
  ASSERT_EQ(EngCloseDataset(), 0);
  // The child runs while this process keeps nothing open: the parked
  // connection is closed before the fork.
  ASSERT_EQ(InChild([&] {
              // Each exit code names the step that failed, since the parent sees only the number.
              if (Open("TESTER") != 0) return 1;
              Rec q = Profile(11);
              if (EngInsert(kTabProfile, q.data()) != 0) return 2;
              if (EngSetSetting("location_rule", "other/{docnum}") != 0) return 3;
              unsigned char control[kControlSize] = {};
              if (EngReadControl(control) != 0) return 4;
              layout::PutText(control, layout::control::kDatasetCode, "CHANGED");
              if (EngWriteControl(control) != 0) return 5;
              return EngCloseDataset() == 0 ? 0 : 6;
            }),
            0);
  ASSERT_EQ(Open("TESTER"), 0);
  Rec q = Profile(11);
  EXPECT_EQ(EngGetEqual(kTabProfile, 1, q.data()), 0);
  EXPECT_EQ(DatasetCode(), "CHANGED");
  // The path rule set by the other process applies (rules are read per open).
  Rec r = Profile(10);
  ASSERT_EQ(EngGetEqual(kTabProfile, 1, r.data()), 0);
  ASSERT_EQ(EngBuildDocPath(r.data()), 0);
  std::string location = layout::FieldPtr(r.data(), layout::profile::kLocation);
  // Document 10 under the rule "other/{docnum}" gives "/other/10/", although its profile was
  // inserted before the rule was set.
  EXPECT_NE(location.find("/other/10/"), std::string::npos) << location;
}

TEST_F(ParkedConnectionTest, TheConnectionIsKeptAndTakenBackWithoutCursorsOrWrites) {
  for (uint32_t d : {1u, 2u, 3u}) ASSERT_EQ(EngInsert(kTabProfile, Profile(d).data()), 0);
  Rec p = Profile(2);
  // Sets a cursor on document 2, which the close must forget.
  ASSERT_EQ(EngGetEqual(kTabProfile, 1, p.data()), 0);
  ASSERT_EQ(EngCloseDataset(), 0);
  EXPECT_EQ(ParkedConnectionCount(), 1);
  // Committed at the close: another connection sees the three profiles.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir_ + "/dataset.db").c_str(), &db), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM profiles", -1, &s, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(s, 0), 3);
  sqlite3_finalize(s);
  sqlite3_close(db);

  ASSERT_EQ(Open("TESTER"), 0);
  // A taken connection leaves the list, so zero here shows that the open used the parked one.
  EXPECT_EQ(ParkedConnectionCount(), 0);
  // A fresh open has no cursor: the place of document 2 is forgotten.
  Rec next = Profile(0);
  // Had the cursor survived, this would return document 3.
  EXPECT_EQ(EngGetNext(kTabProfile, 1, next.data()), -1);
  EXPECT_EQ(EngGetLastError(), kEngNoNext);
  EXPECT_EQ(EngPendingWrites(), 0);
}

TEST_F(ParkedConnectionTest, TheUserIsCheckedAgainAtEveryOpen) {
  ASSERT_EQ(EngCloseDataset(), 0);
  // A failed open must not spoil the next one, which succeeds with a known user.
  EXPECT_EQ(Open("NOBODY"), -1);
  EXPECT_EQ(EngGetLastError(), kEngNotFound);
  ASSERT_EQ(Open("TESTER"), 0);
  // Activity records carry the user of this open.
  ASSERT_EQ(EngInsert(kTabProfile, Profile(5).data()), 0);
  ASSERT_EQ(EngCloseDataset(), 0);
  ASSERT_EQ(Open(nullptr), 0);
  ASSERT_EQ(EngInsert(kTabProfile, Profile(6).data()), 0);
  // The first activity record of a document (key 1: document, time).
  auto userOf = [](uint32_t doc) {
    unsigned char act[layout::activity::kSize] = {};
    layout::PutU32(act, layout::activity::kDocNumber, doc);
    // The key's time is left zero, so an exact match is not expected and the next greater key is
    // the document's first record.
    if (EngGetEqual(kTabActivity, 1, act) != 0 && EngGetGreater(kTabActivity, act) != 0)
      return std::string("?");
    // For a document without records the search lands on a later document's.
    if (layout::GetU32(act, layout::activity::kDocNumber) != doc) return std::string("?");
    return std::string(layout::FieldPtr(act, layout::activity::kUser));
  };
  EXPECT_EQ(userOf(5), "TESTER");
  EXPECT_EQ(userOf(6), "");
}

TEST_F(ParkedConnectionTest, ACommentLockIsGivenBackAtTheClose) {
  ASSERT_EQ(EngInsert(kTabProfile, Profile(7).data()), 0);
  char text[10];
  // The 1 asks for the comment's lock.
  ASSERT_EQ(EngGetComment(7, text, 1, sizeof text), 0);
  ASSERT_EQ(EngCloseDataset(), 0);
  // Parking merely clears the engine's own list of locks, so the child succeeds only if the close
  // released the lock itself beforehand.
  EXPECT_EQ(InChild([&] {
              if (Open("TESTER") != 0) return 1;
              char t[10];
              if (EngGetComment(7, t, 1, sizeof t) != 0) return 2;
              return EngAddComment(7, "theirs") == 0 && EngCloseDataset() == 0 ? 0 : 3;
            }),
            0);
}

TEST_F(ParkedConnectionTest, ADatasetReplacedAtThePathIsOpenedFresh) {
  ASSERT_EQ(EngCloseDataset(), 0);
  ASSERT_EQ(ParkedConnectionCount(), 1);
  // A rename keeps the old file and its inode alive, so the file created next at this path must
  // have another inode. TakeParkedConnection finds the directory equal but the identity different,
  // closes the parked connection and returns null.
  ASSERT_EQ(std::rename(dir_.c_str(), (root_ + "/old").c_str()), 0);
  unsigned char control[kControlSize] = {};
  layout::PutText(control, layout::control::kDatasetCode, "NEWONE");
  ASSERT_EQ(EngCreateDataset(dir_.c_str(), control), 0);
  ASSERT_EQ(Open(nullptr), 0);
  EXPECT_EQ(DatasetCode(), "NEWONE");
}

TEST_F(ParkedConnectionTest, OnlyAProgramThatAsksKeepsConnections) {
  EngKeepClosedConnections(0);
  ASSERT_EQ(EngCloseDataset(), 0);
  EXPECT_EQ(ParkedConnectionCount(), 0);
  ASSERT_EQ(Open(nullptr), 0);
  EngKeepClosedConnections(1);
  ASSERT_EQ(EngCloseDataset(), 0);
  EXPECT_EQ(ParkedConnectionCount(), 1);
  // Switching off also closes what is already parked, without waiting for another close.
  EngKeepClosedConnections(0);
  EXPECT_EQ(ParkedConnectionCount(), 0);
}

TEST_F(ParkedConnectionTest, TwoDatasetsTakeTurnsOnTheirOwnConnections) {
  ASSERT_EQ(EngCloseDataset(), 0);
  std::string b = MakeDataset("b", "BBB");
  std::string c = MakeDataset("c", "CCC");
  // Parked on entry, oldest first: b, c; the fixture's dataset was pushed out when c was closed.
  // The first round opens both datasets fresh and pushes out b, then c. From the second round on,
  // each open takes back its own connection and the list returns to fixture, b.
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(Open(nullptr), 0);
    EXPECT_EQ(DatasetCode(), "TESTDS");
    ASSERT_EQ(EngCloseDataset(), 0);
    ASSERT_EQ(EngOpenDataset(b.c_str(), strings_.c_str(), nullptr, nullptr), 0);
    EXPECT_EQ(DatasetCode(), "BBB");
    ASSERT_EQ(EngCloseDataset(), 0);
  }
  EXPECT_EQ(ParkedConnectionCount(), 2);
  ASSERT_EQ(EngOpenDataset(c.c_str(), strings_.c_str(), nullptr, nullptr), 0);
  EXPECT_EQ(DatasetCode(), "CCC");
  // Makes three for a moment: fixture, b, c. The fixture's goes, leaving b and c.
  ASSERT_EQ(EngCloseDataset(), 0);
  EXPECT_EQ(ParkedConnectionCount(), 2);  // the oldest was closed for good
  EXPECT_EQ(EngShutdown(2), 0);
  EXPECT_EQ(ParkedConnectionCount(), 0);
}

}  // namespace
