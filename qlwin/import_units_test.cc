// Units of work and import marks (qlwin_import.h): a unit's writes reach the
// dataset together or not at all, whatever would commit the group meanwhile;
// the marks live and die with the units that write them.
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "qlwin/engine_test_fixture.h"
#include "qlwin/other_connection_test_support.h"
#include "qlwin/qlwin_import.h"

namespace {

namespace p = layout::profile;

class UnitTest : public EngineTest {
 protected:
  // What another connection sees: rows committed to the dataset.
  long Committed(const std::string& sql) { return OtherConnectionCount(dir_, sql); }
  long CommittedProfiles() { return Committed("SELECT count(*) FROM profiles"); }
  static bool Exists(uint32_t doc) {
    Rec r = Profile(doc);
    return EngGetEqual(kTabProfile, 1, r.data()) == 0;
  }
};

int g_hooks = 0;
void CountHook(void*) { ++g_hooks; }

// Nothing commits a unit's group before the unit ends: not EngCommit, not
// the size of the group, not the commit mode, not its age; the commit hook
// stays silent meanwhile. EngEndUnit(1) lets the group commit when due.
TEST_F(UnitTest, NothingCommitsTheGroupWhileAUnitIsOpen) {
  struct Case {
    const char* name;
    const char* setting;
    const char* value;
  };
  for (const Case& c : {Case{"group size 1", "group_writes", "1"},
                        Case{"every operation", "commit", "operation"},
                        Case{"age 1 ms", "group_ms", "1"}}) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(EngSetSetting("group_writes", "1000"), 0);
    ASSERT_EQ(EngSetSetting("commit", "group"), 0);
    ASSERT_EQ(EngSetSetting("group_ms", "3600000"), 0);
    ASSERT_EQ(EngSetSetting(c.setting, c.value), 0);
    long before = CommittedProfiles();
    uint32_t doc = static_cast<uint32_t>(100 + before);
    g_hooks = 0;
    EngSetCommitHook(CountHook, nullptr);
    ASSERT_EQ(EngBeginUnit(), 0);
    ASSERT_EQ(EngInsert(kTabProfile, Profile(doc).data()), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(120));  // the timer runs every 50 ms
    ASSERT_EQ(EngInsert(kTabProfile, Profile(doc + 1000).data()), 0);
    EXPECT_EQ(EngCommit(), 0);
    EXPECT_EQ(CommittedProfiles(), before);
    EXPECT_EQ(g_hooks, 0);
    EXPECT_GT(EngPendingWrites(), 0);
    ASSERT_EQ(EngEndUnit(1), 0);
    if (std::string(c.setting) != "group_ms") {
      // Due by size or mode: committed as the unit ends.
      EXPECT_EQ(CommittedProfiles(), before + 2);
      EXPECT_EQ(g_hooks, 1);
    }
    ASSERT_EQ(EngCommit(), 0);
    EXPECT_EQ(CommittedProfiles(), before + 2);
    EXPECT_GE(g_hooks, 1);
    EngSetCommitHook(nullptr, nullptr);
  }
}

// EngEndUnit(0) undoes the unit's writes alone: the group's earlier writes,
// and those after it, commit; the unit leaves no profile, activity, counter
// step or removal after commit behind.
TEST_F(UnitTest, AnUndoneUnitTakesOnlyItsOwnWrites) {
  ASSERT_EQ(EngSetSetting("group_ms", "3600000"), 0);
  ASSERT_EQ(EngInsert(kTabProfile, Profile(1).data()), 0);
  uint32_t drawn = 0;
  ASSERT_EQ(EngBeginUnit(), 0);
  ASSERT_EQ(EngNewDocNumber(&drawn), 0);
  ASSERT_EQ(EngInsert(kTabProfile, Profile(drawn).data()), 0);
  Rec r = Profile(1);
  ASSERT_EQ(EngGetEqual(kTabProfile, 1, r.data()), 0);
  Rec changed = r;
  layout::PutText(changed.data(), p::kName, "changed in the unit");
  ASSERT_EQ(QL_update(kTabProfile, r.data(), changed.data()), 0);
  ASSERT_EQ(EngEndUnit(0), 0);
  EXPECT_FALSE(Exists(drawn));
  ASSERT_EQ(EngGetEqual(kTabProfile, 1, r.data()), 0);
  EXPECT_STREQ(layout::FieldPtr(r.data(), p::kName), "doc");
  uint32_t again = 0;
  ASSERT_EQ(EngNewDocNumber(&again), 0);
  if (OnServer(dir_)) {
    // A server draws numbers outside the group, so that no process waits for
    // another's group: the unit's number is skipped, never given twice.
    EXPECT_GT(again, drawn);
  } else {
    EXPECT_EQ(again, drawn) << "the unit's draw of the counter is undone too";
  }
  ASSERT_EQ(EngInsert(kTabProfile, Profile(again).data()), 0);
  ASSERT_EQ(EngCommit(), 0);
  EXPECT_EQ(CommittedProfiles(), 2);
  // Two "Profile added": the unit's change of profile 1 left no activity.
  EXPECT_EQ(Committed("SELECT count(*) FROM activity"), 2);
}

// A unit still open when the dataset closes, or when the process exits, is
// undone; what the group held before it is committed.
TEST_F(UnitTest, AUnitOpenAtCloseOrExitIsUndone) {
  ASSERT_EQ(EngSetSetting("group_ms", "3600000"), 0);
  ASSERT_EQ(EngInsert(kTabProfile, Profile(1).data()), 0);
  ASSERT_EQ(EngBeginUnit(), 0);
  ASSERT_EQ(EngInsert(kTabProfile, Profile(2).data()), 0);
  ASSERT_EQ(EngCloseDataset(), 0);
  EXPECT_EQ(CommittedProfiles(), 1);
  EXPECT_EQ(Committed("SELECT count(*) FROM profiles WHERE id = 2"), 0);

  int code = InChild([&] {
    if (Open("TESTER") != 0) return 90;
    if (EngSetSetting("group_ms", "3600000") != 0) return 91;
    if (EngInsert(kTabProfile, Profile(3).data()) != 0) return 92;
    if (EngBeginUnit() != 0) return 93;
    if (EngInsert(kTabProfile, Profile(4).data()) != 0) return 94;
    std::exit(7);  // the engine's exit work closes the dataset
  });
  EXPECT_EQ(code, 7);
  EXPECT_EQ(Committed("SELECT count(*) FROM profiles WHERE id = 3"), 1);
  EXPECT_EQ(Committed("SELECT count(*) FROM profiles WHERE id = 4"), 0);
  ASSERT_EQ(Open("TESTER"), 0);
}

TEST_F(UnitTest, UnitsDoNotNestNorMixWithBatches) {
  EXPECT_EQ(EngEndUnit(1), -1);
  EXPECT_EQ(EngGetLastError(), kEngInvalidParam);
  ASSERT_EQ(EngBeginUnit(), 0);
  EXPECT_EQ(EngBeginUnit(), -1);
  EXPECT_EQ(EngGetLastError(), kEngInvalidParam);
  EXPECT_EQ(EngBeginBatch(), -1);
  ASSERT_EQ(EngEndUnit(1), 0);
  ASSERT_EQ(EngBeginBatch(), 0);
  EXPECT_EQ(EngBeginUnit(), -1);
  ASSERT_EQ(EngEndBatch(1), 0);
  ASSERT_EQ(EngCloseDataset(), 0);
  EXPECT_EQ(EngBeginUnit(), -1);
  EXPECT_EQ(EngGetLastError(), kEngFileNotOpen);
  ASSERT_EQ(Open("TESTER"), 0);
}

// A mark kept, replaced, its failed lines listed in order; a new import of
// the file (lines 0) forgets them; names are bytes, compared exactly.
TEST_F(UnitTest, ImportMarksKeepTheLinesDoneAndTheFailedOnes) {
  const char* file = "/srv/in/list \xc3\xa9.txt";
  ImportMark m;
  EXPECT_EQ(EngGetImportMark(file, &m), -1);
  EXPECT_EQ(EngGetLastError(), kEngNotFound);
  uint64_t line = 0;
  EXPECT_EQ(EngNextImportFailure(file, 0, &line), -1);
  EXPECT_EQ(EngGetLastError(), kEngNoNext);

  m.size = 1234;
  m.mtime = 1700000000123456789LL;
  ASSERT_EQ(EngSetImportMark(file, &m, 0), 0);
  for (uint64_t n = 1; n <= 5; ++n) {
    m.lines = n;
    bool failed = n == 2 || n == 4;
    if (failed) ++m.failed;
    if (!failed) {
      m.prevDoc = static_cast<uint32_t>(1000 + n);
      std::snprintf(m.prevKey, sizeof m.prevKey, "KEY%d", static_cast<int>(n));
    }
    ASSERT_EQ(EngSetImportMark(file, &m, failed ? n : 0), 0);
  }
  m.complete = 1;
  ASSERT_EQ(EngSetImportMark(file, &m, 0), 0);
  ASSERT_EQ(EngCommit(), 0);

  ImportMark got;
  ASSERT_EQ(EngGetImportMark(file, &got), 0);
  EXPECT_EQ(got.size, 1234u);
  EXPECT_EQ(got.mtime, 1700000000123456789LL);
  EXPECT_EQ(got.lines, 5u);
  EXPECT_EQ(got.failed, 2u);
  EXPECT_EQ(got.prevDoc, 1005u);
  EXPECT_STREQ(got.prevKey, "KEY5");
  EXPECT_EQ(got.complete, 1);
  std::vector<uint64_t> failed;
  for (uint64_t after = 0; EngNextImportFailure(file, after, &line) == 0; after = line)
    failed.push_back(line);
  EXPECT_EQ(failed, (std::vector<uint64_t>{2, 4}));
  EXPECT_EQ(EngGetImportMark("/srv/in/list e.txt", &got), -1) << "another name";

  ImportMark fresh;
  fresh.size = 99;
  ASSERT_EQ(EngSetImportMark(file, &fresh, 0), 0);
  ASSERT_EQ(EngGetImportMark(file, &got), 0);
  EXPECT_EQ(got.lines, 0u);
  EXPECT_EQ(got.size, 99u);
  EXPECT_EQ(EngNextImportFailure(file, 0, &line), -1) << "a new import forgets the failures";

  // Refused: no name, a name too long, a failed line beyond the lines done.
  EXPECT_EQ(EngSetImportMark("", &m, 0), -1);
  EXPECT_EQ(EngGetLastError(), kEngInvalidParam);
  std::string tooLong(kImportFileMax + 1, 'x');
  EXPECT_EQ(EngSetImportMark(tooLong.c_str(), &m, 0), -1);
  EXPECT_EQ(EngSetImportMark(file, &m, 6), -1);
  EXPECT_EQ(EngGetLastError(), kEngInvalidParam);
}

// Removals recorded per line, listed in order, forgotten together; one
// recorded in an undone unit is not there.
TEST_F(UnitTest, RemovalsAreListedAndClearedPerFile) {
  const char* file = "/in/del.txt";
  ASSERT_EQ(EngAddImportRemoval(file, 2, "/orig/b.txt"), 0);
  ASSERT_EQ(EngAddImportRemoval(file, 1, "/orig/a.txt"), 0);
  ASSERT_EQ(EngAddImportRemoval("/in/other.txt", 1, "/orig/x.txt"), 0);
  ASSERT_EQ(EngBeginUnit(), 0);
  ASSERT_EQ(EngAddImportRemoval(file, 3, "/orig/c.txt"), 0);
  ASSERT_EQ(EngEndUnit(0), 0);
  std::vector<std::string> seen;
  uint64_t line = 0;
  char path[64];
  for (uint64_t after = 0; EngNextImportRemoval(file, after, &line, path, sizeof path) == 0; after = line)
    seen.push_back(std::to_string(line) + " " + path);
  EXPECT_EQ(seen, (std::vector<std::string>{"1 /orig/a.txt", "2 /orig/b.txt"}));
  char small[5];
  EXPECT_EQ(EngNextImportRemoval(file, 0, &line, small, sizeof small), -1);
  EXPECT_EQ(EngGetLastError(), kEngInvalidParam);
  ASSERT_EQ(EngClearImportRemovals(file), 0);
  EXPECT_EQ(EngNextImportRemoval(file, 0, &line, path, sizeof path), -1);
  EXPECT_EQ(EngGetLastError(), kEngNoNext);
  EXPECT_EQ(EngNextImportRemoval("/in/other.txt", 0, &line, path, sizeof path), 0);
  EXPECT_EQ(EngAddImportRemoval(file, 0, "/orig/z.txt"), -1);
  EXPECT_EQ(EngAddImportRemoval(file, 4, ""), -1);
}

// A mark written in a unit goes with the unit: undone, it is as before.
TEST_F(UnitTest, AMarkIsUndoneWithItsUnit) {
  ASSERT_EQ(EngSetSetting("group_ms", "3600000"), 0);
  const char* file = "/in/a.txt";
  ImportMark m;
  m.lines = 1;
  ASSERT_EQ(EngSetImportMark(file, &m, 0), 0);
  ASSERT_EQ(EngBeginUnit(), 0);
  ASSERT_EQ(EngInsert(kTabProfile, Profile(7).data()), 0);
  m.lines = 2;
  m.failed = 1;
  ASSERT_EQ(EngSetImportMark(file, &m, 2), 0);
  ASSERT_EQ(EngEndUnit(0), 0);
  ASSERT_EQ(EngCommit(), 0);
  ImportMark got;
  ASSERT_EQ(EngGetImportMark(file, &got), 0);
  EXPECT_EQ(got.lines, 1u);
  EXPECT_EQ(got.failed, 0u);
  uint64_t line = 0;
  EXPECT_EQ(EngNextImportFailure(file, 0, &line), -1);
  EXPECT_FALSE(Exists(7));
}

// A group writes the last mark each file was given in it, once, as it
// commits: what the group's reads see is that mark; a unit undone puts back
// the one before it (also after kept units of the same group); a group
// undone leaves the stored mark as it was, and nothing of it reaches the
// next group; in per-operation mode each mark is stored at once.
TEST_F(UnitTest, MarksHeldInTheGroupReachTheDatasetWithItOnly) {
  ASSERT_EQ(EngSetSetting("group_ms", "3600000"), 0);
  const char* a = "/in/a.txt";
  const char* b = "/in/b.txt";
  auto stored_lines = [&] { return Committed("SELECT coalesce(sum(lines), 0) FROM import_marks"); };
  auto lines_of = [](const char* file) {
    ImportMark got;
    return EngGetImportMark(file, &got) == 0 ? static_cast<long>(got.lines) : -1L;
  };
  ImportMark m;
  for (uint64_t n = 1; n <= 6; ++n) {
    ASSERT_EQ(EngBeginUnit(), 0);
    ASSERT_EQ(EngInsert(kTabProfile, Profile(static_cast<uint32_t>(n)).data()), 0);
    m.lines = n;
    std::snprintf(m.prevKey, sizeof m.prevKey, "K%d", static_cast<int>(n));
    ASSERT_EQ(EngSetImportMark(a, &m, 0), 0);
    EXPECT_EQ(lines_of(a), static_cast<long>(n)) << "the group reads its own mark";
    bool keep = n % 3 != 0;  // lines 3 and 6 are undone
    ASSERT_EQ(EngEndUnit(keep ? 1 : 0), 0);
    EXPECT_EQ(lines_of(a), static_cast<long>(keep ? n : n - 1)) << "line " << n;
  }
  m.lines = 40;
  ASSERT_EQ(EngSetImportMark(b, &m, 0), 0);
  EXPECT_EQ(stored_lines(), 0) << "nothing committed yet";
  ASSERT_EQ(EngCommit(), 0);
  EXPECT_EQ(Committed("SELECT count(*) FROM import_marks"), 2);
  EXPECT_EQ(stored_lines(), 45);
  ImportMark got;
  ASSERT_EQ(EngGetImportMark(a, &got), 0);
  EXPECT_STREQ(got.prevKey, "K5");

  // A group undone: its marks are gone, and do not come with the next one.
  ASSERT_EQ(EngBeginBatch(), 0);
  m.lines = 1000;
  ASSERT_EQ(EngSetImportMark(a, &m, 0), 0);
  EXPECT_EQ(lines_of(a), 1000);
  ASSERT_EQ(EngEndBatch(0), 0);
  EXPECT_EQ(lines_of(a), 5);
  ASSERT_EQ(EngInsert(kTabProfile, Profile(20).data()), 0);
  ASSERT_EQ(EngCommit(), 0);
  EXPECT_EQ(stored_lines(), 45);

  // Every operation its own commit: stored as the call returns.
  ASSERT_EQ(EngSetSetting("commit", "operation"), 0);
  m.lines = 7;
  ASSERT_EQ(EngSetImportMark(b, &m, 0), 0);
  EXPECT_EQ(stored_lines(), 12);
  ASSERT_EQ(EngSetSetting("commit", "group"), 0);
}

}  // namespace
