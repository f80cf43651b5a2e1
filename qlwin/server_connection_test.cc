// A dataset on a server whose connection is cut (the server ends the
// engine's session, as a restart or a network failure would): the call that
// meets it fails with the engine's own error, the open write group goes
// whole, and the next call connects again. On dataset.db there is no
// connection to lose: these tests skip there.
#include <string>

#include "qlwin/engine_test_fixture.h"
#include "qlwin/other_connection_test_support.h"
#include "qlwin/other_process_test_support.h"
#include "qlwin/pg_backend.h"
#include "qlwin/qlwin_import.h"
#include "qlwin/store.h"

namespace {

class ServerConnectionTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    if (qltest::TestServer().empty()) GTEST_SKIP() << "a dataset in dataset.db has no connection to lose";
    // The server pass must make its datasets there, not fall back to dataset.db.
    ASSERT_TRUE(OnServer(dir_)) << "QL_TEST_POSTGRESQL is set, yet the dataset is in dataset.db";
    EngSetRollbackHook([](void*) { ++rollbacks_; }, nullptr);
    rollbacks_ = 0;
  }
  void TearDown() override {
    EngSetRollbackHook(nullptr, nullptr);
    EngineTest::TearDown();
  }

  // The server ends the engine's session. "" when done.
  std::string CutConnection() { return CutServerConnection(dir_); }

  long StoredProfiles() { return OtherConnectionCount(dir_, "SELECT count(*) FROM profiles"); }

  // The server refuses every EVENTS ("INSERT", "INSERT OR UPDATE") on table
  // with "no WHAT today", by a trigger no_WHAT until Accept. "" when done.
  std::string Refuse(const std::string& what, const std::string& events, const std::string& table) {
    const std::string f = "no_" + what;
    return OtherConnection(dir_, "",
                           "CREATE FUNCTION " + f + "() RETURNS trigger LANGUAGE plpgsql AS "
                           "$$BEGIN RAISE EXCEPTION 'no " + what + " today'; END$$; "
                           "CREATE TRIGGER " + f + " BEFORE " + events + " ON " + table +
                               " FOR EACH ROW EXECUTE FUNCTION " + f + "()");
  }
  std::string Accept(const std::string& what, const std::string& table) {
    return OtherConnection(dir_, "", "DROP TRIGGER no_" + what + " ON " + table);
  }

  static std::string LastText() {
    char text[200] = {};
    EngGetErrorText(text, sizeof text);
    return text;
  }

  static int rollbacks_;
};

int ServerConnectionTest::rollbacks_ = 0;

// Where the loss is met: the next write of the group, or its commit. Either
// way nothing of the group is stored, the program hears of it once (the
// failing call and the rollback hook), and what comes next is stored.
TEST_F(ServerConnectionTest, ALostConnectionUndoesTheGroupWholeAndTheNextCallConnectsAgain) {
  ASSERT_EQ(EngSetSetting("group_ms", "3600000"), 0);
  ASSERT_EQ(EngSetSetting("group_writes", "1000"), 0);
  uint32_t doc = 1;
  long stored = 0;
  for (bool at_commit : {false, true}) {
    SCOPED_TRACE(at_commit ? "met by the commit" : "met by the next write");
    ASSERT_EQ(EngInsert(kTabProfile, Profile(doc++).data()), 0);
    ASSERT_EQ(EngCommit(), 0);
    ++stored;
    for (int i = 0; i < 5; ++i) ASSERT_EQ(EngInsert(kTabProfile, Profile(doc++).data()), 0);
    EXPECT_EQ(EngPendingWrites(), 5);
    rollbacks_ = 0;
    ASSERT_EQ(CutConnection(), "");
    if (at_commit) {
      EXPECT_EQ(EngCommit(), -1);
    } else {
      EXPECT_EQ(EngInsert(kTabProfile, Profile(doc++).data()), -1);
    }
    EXPECT_NE(LastText().find("connection to the dataset's server is lost"), std::string::npos)
        << LastText();
    EXPECT_EQ(StoredProfiles(), stored) << "nothing of the group is stored";
    // The failing call told it; the group is gone, not pending.
    EXPECT_EQ(rollbacks_, 1);
    EXPECT_EQ(EngPendingWrites(), 0);

    ASSERT_EQ(EngInsert(kTabProfile, Profile(doc).data()), 0) << LastText();
    ASSERT_EQ(EngCommit(), 0) << LastText();
    ++stored;
    EXPECT_EQ(StoredProfiles(), stored);
    Rec back = Profile(doc++);
    EXPECT_EQ(EngGetEqual(kTabProfile, 1, back.data()), 0);
  }
  EXPECT_EQ(rollbacks_, 1);
}

// A loss between groups costs nothing: the next read connects again and
// finds what was committed; a walk goes on where it was.
TEST_F(ServerConnectionTest, ALossBetweenGroupsIsNotEvenNoticed) {
  for (uint32_t doc = 1; doc <= 3; ++doc) ASSERT_EQ(EngInsert(kTabProfile, Profile(doc).data()), 0);
  ASSERT_EQ(EngCommit(), 0);
  Rec r = Profile(1);
  ASSERT_EQ(EngGetEqual(kTabProfile, 1, r.data()), 0);
  ASSERT_EQ(CutConnection(), "");
  ASSERT_EQ(EngGetNext(kTabProfile, 1, r.data()), 0) << LastText();
  EXPECT_EQ(DocOf(r), 2u);
  ASSERT_EQ(EngGetNext(kTabProfile, 1, r.data()), 0) << LastText();
  EXPECT_EQ(DocOf(r), 3u);
  ASSERT_EQ(CutConnection(), "");
  Rec first = Profile(1);
  ASSERT_EQ(EngGetEqual(kTabProfile, 1, first.data()), 0) << LastText();
  ASSERT_EQ(EngInsert(kTabProfile, Profile(4).data()), 0) << LastText();
  ASSERT_EQ(EngCommit(), 0) << LastText();
  // A write group that starts on a lost connection starts on a new one.
  ASSERT_EQ(CutConnection(), "");
  ASSERT_EQ(EngInsert(kTabProfile, Profile(5).data()), 0) << LastText();
  ASSERT_EQ(EngCommit(), 0) << LastText();
  EXPECT_EQ(StoredProfiles(), 5);
  EXPECT_EQ(rollbacks_, 0);
}

}  // namespace

namespace {

// The record of a failed import line goes to the server with the next
// statement. When it fails there (here a trigger refuses it), the statement
// that carried it fails, and the group is undone whole and reported so:
// never back to a savepoint of the spoiled transaction, which would drop a
// unit already ended, and nothing written after it in that transaction.
TEST_F(ServerConnectionTest, AWriteRefusedWithTheNextStatementUndoesTheGroupWhole) {
  ASSERT_EQ(EngSetSetting("group_ms", "3600000"), 0);
  ASSERT_EQ(EngInsert(kTabProfile, Profile(1).data()), 0);
  ASSERT_EQ(EngCommit(), 0);
  ASSERT_EQ(Refuse("failures", "INSERT", "import_failures"), "");
  ImportMark mark;
  mark.size = 10;
  mark.mtime = 1;
  mark.lines = 1;
  mark.failed = 1;
  rollbacks_ = 0;
  ASSERT_EQ(EngBeginUnit(), 0);
  ASSERT_EQ(EngInsert(kTabProfile, Profile(2).data()), 0);
  ASSERT_EQ(EngSetImportMark("list.txt", &mark, 1), 0) << "sent later, with the next statement";
  ASSERT_EQ(EngEndUnit(1), 0);
  ASSERT_EQ(EngBeginUnit(), 0);
  Rec r = Profile(1);
  EXPECT_EQ(EngGetEqual(kTabProfile, 1, r.data()), -1);
  EXPECT_NE(LastText().find("no failures today"), std::string::npos) << LastText();
  EngEndUnit(0);
  // The group is gone: the next write says so and the program hears it once.
  EXPECT_EQ(EngInsert(kTabProfile, Profile(4).data()), -1);
  EXPECT_NE(LastText().find("writes since the last commit are lost"), std::string::npos)
      << LastText();
  EXPECT_EQ(rollbacks_, 1);
  ASSERT_EQ(Accept("failures", "import_failures"), "");
  ASSERT_EQ(EngInsert(kTabProfile, Profile(5).data()), 0);
  ASSERT_EQ(EngSetImportMark("list.txt", &mark, 1), 0);
  ASSERT_EQ(EngCommit(), 0);
  EXPECT_EQ(StoredProfiles(), 2);
  EXPECT_EQ(OtherConnectionCount(dir_, "SELECT count(*) FROM profiles WHERE id IN (1, 5)"), 2);
  EXPECT_EQ(OtherConnectionCount(dir_, "SELECT count(*) FROM import_marks"), 1);
  EXPECT_EQ(OtherConnectionCount(dir_, "SELECT count(*) FROM import_failures"), 1);
  EXPECT_EQ(rollbacks_, 1);
}

// The marks a group holds are written as it commits. One the server refuses
// there fails the commit: the group is lost whole (its lines with their
// mark), the program hears it once, and the next group starts clean.
TEST_F(ServerConnectionTest, AMarkRefusedAtTheCommitLosesTheGroupWhole) {
  ASSERT_EQ(EngSetSetting("group_ms", "3600000"), 0);
  ASSERT_EQ(EngInsert(kTabProfile, Profile(1).data()), 0);
  ASSERT_EQ(EngCommit(), 0);
  ASSERT_EQ(Refuse("marks", "INSERT OR UPDATE", "import_marks"), "");
  ImportMark mark;
  mark.lines = 1;
  rollbacks_ = 0;
  for (uint32_t doc : {2u, 3u}) {
    ASSERT_EQ(EngBeginUnit(), 0);
    ASSERT_EQ(EngInsert(kTabProfile, Profile(doc).data()), 0);
    ASSERT_EQ(EngSetImportMark("list.txt", &mark, 0), 0);
    ASSERT_EQ(EngEndUnit(1), 0);
    ++mark.lines;
  }
  EXPECT_EQ(EngCommit(), -1);
  EXPECT_NE(LastText().find("no marks today"), std::string::npos) << LastText();
  EXPECT_EQ(rollbacks_, 1);
  EXPECT_EQ(StoredProfiles(), 1);
  ImportMark got;
  EXPECT_EQ(EngGetImportMark("list.txt", &got), -1) << "the mark went with its group";
  ASSERT_EQ(Accept("marks", "import_marks"), "");
  ASSERT_EQ(EngInsert(kTabProfile, Profile(5).data()), 0);
  ASSERT_EQ(EngCommit(), 0);
  EXPECT_EQ(OtherConnectionCount(dir_, "SELECT count(*) FROM profiles WHERE id IN (1, 5)"), 2);
  EXPECT_EQ(OtherConnectionCount(dir_, "SELECT count(*) FROM import_marks"), 0);
  EXPECT_EQ(rollbacks_, 1);
}

}  // namespace
