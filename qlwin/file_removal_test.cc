// Files follow the commits: a file is removed only when no record names it,
// and only once that is committed (qlwin/oam.cc, qlwin/storage_hooks.cc).
#include <sqlite3.h>

#include "qlwin/storage_test_fixture.h"

namespace {

namespace pr = layout::profile;

class FileRemovalTest : public StorageDatasetTest {
 protected:
  void SetUp() override {
    StorageDatasetTest::SetUp();
    // Group commits, and no timer commit while a test looks at an open group.
    ASSERT_EQ(EngSetSetting("commit", "group"), 0);
    ASSERT_EQ(EngSetSetting("group_ms", "3600000"), 0);
    ASSERT_EQ(EngSetSetting("location_rule", "{type}/{docnum/1000}"), 0);
    ASSERT_EQ(EngCommit(), 0);
  }

  int Copy(const std::string& from, const std::string& to) {
    std::string fl = Dir(from), ff = Name(from), tl = Dir(to), tf = Name(to);
    CopyRequest r{fl.c_str(), ff.c_str(), tl.c_str(), tf.c_str(), 0};
    return EngCallOam(kOamCopyStorage, 0, 0, &r, nullptr, 1);
  }
  int Delete(const std::string& path) {
    std::string l = Dir(path), f = Name(path);
    OamPathPair p{l.c_str(), f.c_str()};
    return EngCallOam(kOamDelete, 0, 0, &p, nullptr, 1);
  }
  static std::string Dir(const std::string& p) { return p.substr(0, p.rfind('/') + 1); }
  static std::string Name(const std::string& p) { return p.substr(p.rfind('/') + 1); }
  static std::string ErrorText() {
    char text[200] = {};
    EngGetErrorText(text, sizeof text);
    return text;
  }

  // Rewrites document doc's profile to name `path` (no file is touched).
  void PointTo(uint32_t doc, const std::string& path) {
    unsigned char was[pr::kSize], now[pr::kSize];
    ASSERT_TRUE(ReadProfileRec(doc, was));
    std::memcpy(now, was, sizeof now);
    layout::PutText(now, pr::kLocation, Dir(path).c_str());
    layout::PutText(now, pr::kFile, Name(path).c_str());
    ASSERT_EQ(QL_update(kTabProfile, was, now), 0) << EngGetLastError();
  }

  // Moves document doc's file to `to` the way UpdPro does: copy, write the
  // profile, delete the old file.
  void Move(uint32_t doc, const std::string& from, const std::string& to) {
    std::string dir = Dir(to);
    OamPathPair mk{dir.c_str(), nullptr};
    ASSERT_EQ(EngCallOam(kOamMakeDir, 0, 0, &mk, nullptr, 1), 0);
    ASSERT_EQ(Copy(from, to), 0) << EngGetLastError();
    PointTo(doc, to);
    ASSERT_EQ(Delete(from), 0) << ErrorText();
  }
};

TEST_F(FileRemovalTest, TheOldFileOfAMoveGoesOnlyWithTheCommit) {
  std::string old = AddDocument(1, "MEMO", "one", "the text");
  ASSERT_EQ(EngCommit(), 0);
  std::string moved = root_ + "/LETTER/0/" + Name(old);
  Move(1, old, moved);
  EXPECT_TRUE(Exists(old)) << "removed while the profile naming it is committed";
  EXPECT_EQ(ReadFile(moved), "the text");
  ASSERT_EQ(EngCommit(), 0);
  EXPECT_FALSE(Exists(old));
  EXPECT_EQ(ReadFile(moved), "the text");
}

TEST_F(FileRemovalTest, AnUndoneGroupTakesItsRemovalsAlongAndLeavesItsCopiesAsStrays) {
  std::string old = AddDocument(1, "MEMO", "one", "the text");
  ASSERT_EQ(EngCommit(), 0);
  std::string moved = root_ + "/LETTER/0/" + Name(old);
  // The commit fails (a full disk): the profile still names the old file.
  InjectFault("CommitGroup:1:-1:-107");
  Move(1, old, moved);
  EXPECT_EQ(EngCommit(), -1);
  unsigned char p[pr::kSize];
  ASSERT_TRUE(ReadProfileRec(1, p));
  EXPECT_EQ(Location(p) + File(p), old);
  EXPECT_EQ(ReadFile(old), "the text");
  EXPECT_TRUE(Exists(moved));  // a stray copy, as a kill would leave it
  // Nothing else is removed by later commits either.
  AddDocument(2, "MEMO", "two", "2");
  ASSERT_EQ(EngCommit(), 0);
  EXPECT_EQ(ReadFile(old), "the text");
  // The rerun takes the stray as its copy and finishes the move.
  Move(1, old, moved);
  ASSERT_EQ(EngCommit(), 0);
  EXPECT_FALSE(Exists(old));
  EXPECT_EQ(ReadFile(moved), "the text");
}

TEST_F(FileRemovalTest, ACopyOfTheOpenGroupGoesAtOnceWhenNothingNamesIt) {
  std::string old = AddDocument(1, "MEMO", "one", "the text");
  ASSERT_EQ(EngCommit(), 0);
  AddDocument(2, "MEMO", "two", nullptr);  // the group is open
  std::string copy = root_ + "/MEMO/0/copy";
  ASSERT_EQ(Copy(old, copy), 0);
  ASSERT_EQ(Delete(copy), 0) << ErrorText();
  EXPECT_FALSE(Exists(copy)) << "a rollback's delete of its own copy waited";
  // A copy made before the last commit is no longer known fresh: it waits.
  ASSERT_EQ(Copy(old, copy), 0);
  ASSERT_EQ(EngCommit(), 0);
  AddDocument(3, "MEMO", "three", nullptr);
  ASSERT_EQ(Delete(copy), 0);
  EXPECT_TRUE(Exists(copy));
  ASSERT_EQ(EngCommit(), 0);
  EXPECT_FALSE(Exists(copy));
}

TEST_F(FileRemovalTest, AFileThatALaterWriteOfTheGroupNamesAgainStays) {
  // Moved away and back within one group: the first move's removal of the
  // old place runs after the commit, when the profile names it again.
  std::string home = AddDocument(1, "MEMO", "one", "the text");
  ASSERT_EQ(EngCommit(), 0);
  std::string away = root_ + "/LETTER/0/" + Name(home);
  Move(1, home, away);
  Move(1, away, home);  // the copy back finds home's identical file and keeps it
  ASSERT_EQ(EngCommit(), 0);
  EXPECT_EQ(ReadFile(home), "the text");
  EXPECT_FALSE(Exists(away));
  // A removal waiting for the commit meets a file another document was
  // edited to name in the same group.
  std::string other = AddDocument(2, "MEMO", "two", "2's text");
  ASSERT_EQ(EngCommit(), 0);
  std::string moved = root_ + "/LETTER/0/" + Name(other);
  Move(2, other, moved);
  PointTo(1, other);
  ASSERT_EQ(EngCommit(), 0);
  EXPECT_EQ(ReadFile(other), "2's text");
}

TEST_F(FileRemovalTest, ADeleteNeverTakesAFileAnotherDocumentNames) {
  std::string shared = AddDocument(1, "MEMO", "one", "shared text");
  AddDocument(2, "MEMO", "two", nullptr);
  PointTo(2, shared);
  ASSERT_EQ(EngCommit(), 0);
  // A profile record names it.
  EXPECT_EQ(Delete(shared), -1);
  EXPECT_EQ(EngGetLastError(), kEngOwnText);
  EXPECT_EQ(ErrorText(), "File " + shared + " stays: document 1 names it.");
  // Also by another spelling of its directory.
  std::string spelled = Dir(shared).substr(0, Dir(shared).size() - 1) + "//" + Name(shared);
  EXPECT_EQ(Delete(spelled), -1);
  EXPECT_TRUE(Exists(shared));
  // Deleting document 1 keeps the file document 2 still names, and says so.
  unsigned char p[pr::kSize];
  ASSERT_TRUE(ReadProfileRec(1, p));
  EXPECT_EQ(EngDelete(kTabProfile), kEngWarning);
  EXPECT_EQ(ErrorText(), "File " + shared + " stays: document 2 names it.");
  ASSERT_EQ(EngCommit(), 0);
  EXPECT_FALSE(ReadProfileRec(1, p));
  EXPECT_EQ(ReadFile(shared), "shared text");
  // A version record names a file just as well.
  std::string three = AddDocument(3, "MEMO", "three", "3", "WP", 2);
  std::string v1 = Dir(three) + "v1-of-3";
  WriteFile(v1, "version one");
  AddVersion(3, 1, "v1-of-3");
  ASSERT_EQ(EngCommit(), 0);
  EXPECT_EQ(Delete(v1), -1);
  EXPECT_EQ(ErrorText(), "File " + v1 + " stays: document 3 names it.");
  // Once nobody names it, it goes.
  ASSERT_TRUE(ReadProfileRec(2, p));
  ASSERT_EQ(EngDelete(kTabProfile), 0) << ErrorText();
  ASSERT_EQ(EngCommit(), 0);
  EXPECT_FALSE(Exists(shared));
}

// A dataset of the milestone-1 engine has no file-name columns: they are
// added and filled at open, and a removal then finds the naming records.
TEST_F(FileRemovalTest, ADatasetWithoutFileNameColumnsGetsThemAtOpen) {
  std::string one = AddDocument(1, "MEMO", "one", "1", "WP", 2);
  std::string v1 = Dir(one) + "first-of-1";
  WriteFile(v1, "version one");
  AddVersion(1, 1, "first-of-1");
  ASSERT_EQ(EngCommit(), 0);
  ASSERT_EQ(EngCloseDataset(), 0);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir_ + "/dataset.db").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "DROP INDEX profiles_kf; ALTER TABLE profiles DROP COLUMN kf; "
                         "DROP INDEX versions_kf; ALTER TABLE versions DROP COLUMN kf;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_close(db);
  ASSERT_EQ(EngOpenDataset(dir_.c_str(), nullptr, nullptr, nullptr), 0) << ErrorText();
  auto report = [](void* ctx, const char* text) {
    static_cast<std::vector<std::string>*>(ctx)->push_back(text);
  };
  std::vector<std::string> problems;
  EXPECT_EQ(EngCheckDataset(report, &problems), 0);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(Delete(one), -1);
  EXPECT_EQ(ErrorText(), "File " + one + " stays: document 1 names it.");
  EXPECT_EQ(Delete(v1), -1);
  EXPECT_EQ(ErrorText(), "File " + v1 + " stays: document 1 names it.");
}

}  // namespace
