// Write groups, the shared read transaction, held activity records and the
// document-number counter: what a program sees of them.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include <chrono>
#include <thread>

#include "qlwin/layout/activity.h"
#include "qlwin/engine.h"
#include "qlwin/engine_test_fixture.h"
#include "qlwin/sqlite_test_support.h"
#include "qlwin/store.h"

namespace {

namespace p = layout::profile;
namespace a = layout::activity;

class WriteGroupsTest : public EngineTest {
 protected:
  // The activity texts of doc, in the order written.
  static std::vector<std::string> ActivityOf(uint32_t doc) {
    Rec act(a::kSize, 0);
    layout::PutU32(act.data(), a::kDocNumber, doc);
    std::vector<std::string> texts;
    int rc = EngGetEqual(kTabActivity, 1, act.data());
    if (rc != 0) rc = EngGetGreater(kTabActivity, act.data());
    while (rc == 0 && layout::GetU32(act.data(), a::kDocNumber) == doc) {
      texts.push_back(std::string(layout::FieldPtr(act.data(), a::kText)));
      rc = EngGetNext(kTabActivity, 1, act.data());
    }
    return texts;
  }

  static std::string NameOf(uint32_t doc) {
    Rec r = Profile(doc);
    if (EngGetEqual(kTabProfile, 1, r.data()) != 0) return "<none>";
    return std::string(layout::FieldPtr(r.data(), p::kName));
  }
};

// A failing operation in the middle of an open group undoes only itself:
// the group's earlier and later operations stay, and it leaves no activity.
TEST_F(WriteGroupsTest, AFailedOperationInsideAGroupUndoesOnlyItself) {
  struct Case {
    const char* name;
    int detail;
    std::function<int()> fail;  // runs after profiles 1 and 2 were inserted
  };
  std::vector<Case> cases = {
      {"duplicate insert", kEngDuplicateKey,
       [] {
         Rec dup = Profile(2);
         layout::PutText(dup.data(), p::kName, "dup");
         return EngInsert(kTabProfile, dup.data());
       }},
      {"stale rewrite", kEngChangedByOther,
       [] {
         Rec stale = Profile(2);
         layout::PutText(stale.data(), p::kName, "not what is stored");
         Rec changed = stale;
         layout::PutText(changed.data(), p::kName, "stale");
         return QL_update(kTabProfile, stale.data(), changed.data());
       }},
      {"rewrite onto another profile's number", kEngDuplicateKey,
       [] {
         Rec r = Profile(2);
         if (EngGetEqual(kTabProfile, 1, r.data()) != 0) return 99;
         Rec changed = r;
         layout::PutU32(changed.data(), p::kDocNumber, 1);
         layout::PutText(changed.data(), p::kName, "clash");
         return QL_update(kTabProfile, r.data(), changed.data());
       }},
      {"rewrite of a record that is gone", kEngNotFound,
       [] {
         Rec ghost = Profile(9);
         return QL_update(kTabProfile, ghost.data(), ghost.data());
       }},
  };
  ASSERT_EQ(EngSetSetting("group_ms", "3600000"), 0);  // no commit but ours
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(EngCloseDataset(), 0);
    std::string cmd = "sqlite3 '" + dir_ + "/dataset.db' 'DELETE FROM profiles; DELETE FROM activity'";
    ASSERT_EQ(system(cmd.c_str()), 0);
    ASSERT_EQ(Open("TESTER"), 0);
    ASSERT_EQ(EngInsert(kTabProfile, Profile(1).data()), 0);
    ASSERT_EQ(EngInsert(kTabProfile, Profile(2).data()), 0);
    EXPECT_EQ(c.fail(), -1);
    EXPECT_EQ(EngGetLastError(), c.detail);
    ASSERT_EQ(EngInsert(kTabProfile, Profile(3).data()), 0) << "the group goes on";
    ASSERT_EQ(EngCommit(), 0);
    for (uint32_t doc : {1u, 2u, 3u}) {
      SCOPED_TRACE(doc);
      EXPECT_EQ(ActivityOf(doc), std::vector<std::string>{"Profile added"});
    }
    EXPECT_EQ(NameOf(1), "doc");
    EXPECT_EQ(NameOf(3), "doc");
    EXPECT_EQ(EngCountRecords(kTabProfile), 3);
  }
}

// Activity records written in an open group are read, counted and walked
// before the group commits, and a rolled-back batch takes them along.
TEST_F(WriteGroupsTest, ActivityOfAnOpenGroupIsSeenAndGoesWithARolledBackBatch) {
  ASSERT_EQ(EngSetSetting("group_ms", "3600000"), 0);
  ASSERT_EQ(EngInsert(kTabProfile, Profile(5).data()), 0);
  Rec r = Profile(5);
  ASSERT_EQ(EngGetEqual(kTabProfile, 1, r.data()), 0);
  Rec changed = r;
  layout::PutText(changed.data(), p::kName, "renamed");
  ASSERT_EQ(QL_update(kTabProfile, r.data(), changed.data()), 0);
  EXPECT_EQ(EngCountRecords(kTabActivity), 2);
  EXPECT_EQ(ActivityOf(5), (std::vector<std::string>{"Profile added", "Profile changed"}));
  // A raw insert of an activity record with the same key (document, time)
  // comes after the held ones: duplicates keep the order written.
  Rec raw(a::kSize, 0);
  ASSERT_EQ(EngGetLast(kTabActivity, 1, raw.data()), 0);
  layout::PutText(raw.data(), a::kText, "loaded");
  ASSERT_EQ(EngInsert(kTabProfile, Profile(6).data()), 0);
  ASSERT_EQ(EngRawInsert(kTabActivity, raw.data()), 0);
  EXPECT_EQ(ActivityOf(5), (std::vector<std::string>{"Profile added", "Profile changed", "loaded"}));
  EXPECT_EQ(ActivityOf(6), std::vector<std::string>{"Profile added"});
  ASSERT_EQ(EngCommit(), 0);

  ASSERT_EQ(EngBeginBatch(), 0);
  ASSERT_EQ(EngInsert(kTabProfile, Profile(7).data()), 0);
  ASSERT_EQ(EngEndBatch(0), 0);
  EXPECT_EQ(ActivityOf(7), std::vector<std::string>{});
  EXPECT_EQ(EngCountRecords(kTabActivity), 4);
}

// A number that leaves the profiles table is never drawn again: its
// activity stays and would be taken for the new document's.
TEST_F(WriteGroupsTest, ADrawnNumberIsPastEveryNumberEverUsed) {
  struct Case {
    const char* name;
    std::function<int()> setup;
    uint32_t above;
  };
  auto del = [](uint32_t doc) {
    Rec r = Profile(doc);
    if (EngGetEqual(kTabProfile, 1, r.data()) != 0) return 1;
    return EngDelete(kTabProfile);
  };
  std::vector<Case> cases = {
      {"inserted with its own number", [] { return EngInsert(kTabProfile, Profile(700).data()); }, 700},
      {"the highest profile deleted",
       [&] { return EngInsert(kTabProfile, Profile(800).data()) != 0 ? 1 : del(800); }, 800},
      {"renumbered, then deleted",
       [&] {
         if (EngInsert(kTabProfile, Profile(900).data()) != 0) return 1;
         Rec r = Profile(900);
         if (EngGetEqual(kTabProfile, 1, r.data()) != 0) return 2;
         Rec moved = r;
         layout::PutU32(moved.data(), p::kDocNumber, 950);
         if (QL_update(kTabProfile, r.data(), moved.data()) != 0) return 3;
         return del(950);
       },
       950},
      {"renumbered downwards", [&] {
         if (EngInsert(kTabProfile, Profile(1000).data()) != 0) return 1;
         Rec r = Profile(1000);
         if (EngGetEqual(kTabProfile, 1, r.data()) != 0) return 2;
         Rec moved = r;
         layout::PutU32(moved.data(), p::kDocNumber, 20);
         return QL_update(kTabProfile, r.data(), moved.data());
       },
       1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.setup(), 0);
    // In the same group and after a commit, and seen by a fresh open.
    uint32_t n = 0;
    ASSERT_EQ(EngNewDocNumber(&n), 0);
    EXPECT_GT(n, c.above);
    ASSERT_EQ(EngCloseDataset(), 0);
    ASSERT_EQ(Open("TESTER"), 0);
    ASSERT_EQ(EngNewDocNumber(&n), 0);
    EXPECT_GT(n, c.above);
  }
}

// Text conversions and string look-ups run between a failed call and its
// report: they keep the detail (and errno) unless they fail themselves.
TEST_F(WriteGroupsTest, ConversionsAndStringsKeepTheLastError) {
  Rec ghost = Profile(404);
  ASSERT_EQ(EngGetEqual(kTabProfile, 1, ghost.data()), -1);
  ASSERT_EQ(EngGetLastError(), kEngNotFound);
  char text[32] = "caf\xe9";
  EXPECT_EQ(EngConvertText(2, text, sizeof text), 0);
  char code[16] = "abc  ";
  EXPECT_EQ(EngNormalizeKey(code), 0);
  EXPECT_STREQ(code, "ABC");
  char label[64];
  EXPECT_GT(EngGetString(1, label, sizeof label), 0);
  EXPECT_EQ(EngGetLastError(), kEngNotFound);
  EXPECT_EQ(errno, kEngNotFound);
  // A conversion that fails reports its own failure.
  EXPECT_EQ(EngConvertText(7, text, sizeof text), -1);
  EXPECT_EQ(EngGetLastError(), kEngInvalidParam);
}

// Reads share a snapshot until EngCommit (the wait for the user), but a
// rewrite compares with what is stored now: another process's change made
// meanwhile is never overwritten, and is seen after the commit.
TEST_F(WriteGroupsTest, ReadsShareASnapshotButARewriteSeesAnotherProcesssChange) {
  ASSERT_EQ(EngInsert(kTabProfile, Profile(3).data()), 0);
  ASSERT_EQ(EngCloseDataset(), 0);
  int go[2], done[2];
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t pid = fork();
  if (pid == 0) {
    char c;
    if (read(go[0], &c, 1) != 1) _exit(1);
    if (Open("TESTER") != 0) _exit(2);
    Rec r = Profile(3);
    if (EngGetEqual(kTabProfile, 1, r.data()) != 0) _exit(3);
    Rec theirs = r;
    layout::PutText(theirs.data(), p::kName, "theirs");
    if (QL_update(kTabProfile, r.data(), theirs.data()) != 0) _exit(4);
    if (EngCloseDataset() != 0) _exit(5);
    _exit(write(done[1], &c, 1) == 1 ? 0 : 6);
  }
  ASSERT_EQ(Open("TESTER"), 0);
  ASSERT_EQ(EngSetSetting("group_ms", "3600000"), 0);  // the snapshot lasts until EngCommit
  Rec read_rec = Profile(3);
  ASSERT_EQ(EngGetEqual(kTabProfile, 1, read_rec.data()), 0);
  char c = 'x';
  ASSERT_EQ(write(go[1], &c, 1), 1);
  ASSERT_EQ(::read(done[0], &c, 1), 1);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  Rec again = Profile(3);
  ASSERT_EQ(EngGetEqual(kTabProfile, 1, again.data()), 0);
  EXPECT_EQ(again, read_rec) << "the same snapshot until the commit";
  Rec mine = read_rec;
  layout::PutText(mine.data(), p::kName, "mine");
  EXPECT_EQ(QL_update(kTabProfile, read_rec.data(), mine.data()), -1);
  EXPECT_EQ(EngGetLastError(), kEngChangedByOther);
  ASSERT_EQ(EngCommit(), 0);
  EXPECT_EQ(NameOf(3), "theirs");
}

// Held activity records that cannot be stored (the disk is full) fail the
// commit; the group goes whole, and a commit that failed where no caller
// could hear it (the commit of an aged group) is reported by the next EngCommit.
TEST_F(WriteGroupsTest, AGroupWhoseActivityCannotBeStoredIsUndoneAndReported) {
  auto limit_pages = [](bool full) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(OpenSqliteDb(), "PRAGMA page_count", -1, &s, nullptr);
    long pages = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
    sqlite3_finalize(s);
    std::string sql = "PRAGMA max_page_count = " + std::to_string(full ? pages : 1L << 30);
    return sqlite3_exec(OpenSqliteDb(), sql.c_str(), nullptr, nullptr, nullptr);
  };
  for (bool heard : {true, false}) {
    SCOPED_TRACE(heard ? "EngCommit" : "commit of an aged group");
    ASSERT_EQ(EngSetSetting("group_ms", "3600000"), 0);
    for (uint32_t doc = 1; doc <= 300; ++doc) ASSERT_EQ(EngInsert(kTabProfile, Profile(doc).data()), 0);
    ASSERT_EQ(limit_pages(true), SQLITE_OK);
    if (!heard) {
      TheEngine()->max_ms = 1;  // the group is now too old: the next call's end commits it
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      char text[8];
      EXPECT_EQ(EngGetString(1, text, sizeof text), 7) << "the call itself is not failed";
    }
    EXPECT_EQ(EngCommit(), -1);
    EXPECT_EQ(EngGetLastError(), kEngOwnText);
    char why[200];
    EngGetErrorText(why, sizeof why);
    EXPECT_NE(std::string(why).find("full"), std::string::npos) << why;
    ASSERT_EQ(limit_pages(false), SQLITE_OK);
    EXPECT_EQ(EngCommit(), 0) << "reported once";
    EXPECT_EQ(EngCountRecords(kTabProfile), 0);
    EXPECT_EQ(EngCountRecords(kTabActivity), 0);
    TheEngine()->max_ms = 3600000;
  }
}

// The program hears of every undone group through the rollback hook, on its
// own thread and before any later commit hook; until then EngPendingWrites()
// counts the lost group, so text about it stays held. The failure itself is
// reported as before.
TEST_F(WriteGroupsTest, AnUndoneGroupIsToldBeforeAnythingIsCommittedAfterIt) {
  static std::string events;  // 'R' rollback hook, 'C' commit hook, in order
  static std::thread::id program = std::this_thread::get_id();
  static bool elsewhere = false;
  auto note = [](char what) {
    events += what;
    if (std::this_thread::get_id() != program) elsewhere = true;
  };
  static void (*note_fn)(char) = note;
  EngSetCommitHook([](void*) { note_fn('C'); }, nullptr);
  EngSetRollbackHook([](void*) { note_fn('R'); }, nullptr);
  auto limit_pages = [](bool full) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(OpenSqliteDb(), "PRAGMA page_count", -1, &s, nullptr);
    long pages = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
    sqlite3_finalize(s);
    std::string sql = "PRAGMA max_page_count = " + std::to_string(full ? pages : 1L << 30);
    return sqlite3_exec(OpenSqliteDb(), sql.c_str(), nullptr, nullptr, nullptr);
  };
  // Can another connection write? Only once the open group has ended.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dir_ + "/dataset.db").c_str(), &other), SQLITE_OK);
  auto group_ended = [&] {
    if (sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    return true;
  };
  enum How { kEngCommit, kEndOfCall, kTimer, kBatch };
  struct Case {
    const char* name;
    How how;
    const char* after_loss;  // events the call that lost the group leaves
  };
  const Case cases[] = {
      {"EngCommit fails", kEngCommit, "R"},
      {"an aged group fails at the end of a call", kEndOfCall, "R"},
      {"the timer's commit fails", kTimer, ""},
      {"a batch rolled back", kBatch, "RC"},
  };
  uint32_t doc = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(EngSetSetting("group_ms", "3600000"), 0);
    ASSERT_EQ(EngInsert(kTabProfile, Profile(doc++).data()), 0);
    ASSERT_EQ(EngCommit(), 0);
    if (c.how == kBatch) {
      ASSERT_EQ(EngBeginBatch(), 0);
    }
    // Enough that storing the group's activity needs new pages.
    const int lost = 300;
    for (int i = 0; i < lost; ++i) ASSERT_EQ(EngInsert(kTabProfile, Profile(doc++).data()), 0);
    int kept = EngCountRecords(kTabProfile) - lost;
    events.clear();
    if (c.how != kBatch) {
      ASSERT_EQ(limit_pages(true), SQLITE_OK);
    }
    switch (c.how) {
      case kEngCommit:
        EXPECT_EQ(EngCommit(), -1);
        break;
      case kEndOfCall: {
        TheEngine()->max_ms = 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        char text[8];
        EXPECT_EQ(EngGetString(1, text, sizeof text), 7);
        break;
      }
      case kTimer:
        TheEngine()->max_ms = 1;
        for (int tries = 0; !group_ended(); ++tries) {
          ASSERT_LT(tries, 3000) << "the timer never ended the group";
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_GE(EngPendingWrites(), 1) << "the loss is not told yet";
        break;
      case kBatch:
        EXPECT_EQ(EngEndBatch(0), 0);
        break;
    }
    EXPECT_EQ(events, c.after_loss);
    if (c.how == kTimer) {
      // The next call of any kind tells it first; the commit it makes
      // for the new work comes after.
      TheEngine()->max_ms = 3600000;  // the timer leaves the connection alone
      ASSERT_EQ(limit_pages(false), SQLITE_OK);
      ASSERT_EQ(EngInsert(kTabProfile, Profile(doc++).data()), 0);
      EXPECT_EQ(events, "R");
      ++kept;
    }
    EXPECT_EQ(EngPendingWrites(), c.how == kTimer ? 1 : 0);
    TheEngine()->max_ms = 3600000;
    ASSERT_EQ(limit_pages(false), SQLITE_OK);
    int rc = EngCommit();
    EXPECT_EQ(rc, c.how == kTimer || c.how == kEndOfCall ? -1 : 0) << "a lost background commit is reported";
    EXPECT_EQ(EngCommit(), 0);
    EXPECT_EQ(events.substr(0, 1), "R");
    EXPECT_EQ(std::count(events.begin(), events.end(), 'R'), 1) << events;
    EXPECT_EQ(EngCountRecords(kTabProfile), kept);
    EXPECT_FALSE(elsewhere) << "hooks run on the program's thread";
  }
  sqlite3_close(other);
  EngSetCommitHook(nullptr, nullptr);
  EngSetRollbackHook(nullptr, nullptr);
}

}  // namespace
