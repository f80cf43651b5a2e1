// Copies into the directories the workstations table names: the one place
// outside the storage root the engine writes to, and only for what such a
// copy needs.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "qlwin/layout/file_status.h"
#include "qlwin/layout/workstation.h"
#include "qlwin/storage_test_fixture.h"

namespace {

class WorkstationDirTest : public StorageDatasetTest {
 protected:
  void SetUp() override {
    StorageDatasetTest::SetUp();
    ws_ = base_ + "/ws";
    std::filesystem::create_directories(ws_ + "/below");
    std::filesystem::create_directories(base_ + "/other");
    AddWorkstation("PC1", ws_);
    WriteFile(outside_ + "/in.txt", "the document");
  }

  static void AddWorkstation(const char* id, const std::string& dir) {
    namespace w = layout::workstation;
    unsigned char r[w::kSize] = {};
    layout::PutText(r, w::kId, id);
    layout::PutText(r, w::kDirectory, dir.c_str());
    ASSERT_EQ(EngInsert(kTabWorkstation, r), 0) << EngGetLastError();
  }
  int CopyIn(const std::string& dl, const std::string& df, int op = kOamCopyIn,
             const std::string& sl = "", const std::string& sf = "in.txt") {
    std::string src = sl.empty() ? outside_ : sl;
    CopyRequest r{src.c_str(), sf.c_str(), dl.c_str(), df.c_str(), 0};
    return EngCallOam(op, 0, 0, &r, nullptr, 1);
  }
  int Delete(const std::string& loc, const std::string& file) {
    OamPathPair p{loc.c_str(), file.c_str()};
    return EngCallOam(kOamDelete, 0, 0, &p, nullptr, 1);
  }
  int Info(int op, const std::string& loc, const char* file) {
    FileStatusBlock b{loc.c_str(), file, {}};
    return EngCallOam(op, 0, 0, &b, nullptr, 1);
  }
  int MakeDir(const std::string& loc) {
    OamPathPair p{loc.c_str(), nullptr};
    return EngCallOam(kOamMakeDir, 0, 0, &p, nullptr, 1);
  }
  bool RefusedAsOutside(int rc) { return rc == -1 && EngGetLastError() == kEngNoAccess; }

  std::string ws_;
};

TEST_F(WorkstationDirTest, ACopyIntoAWorkstationDirectoryIsStoredAndSeen) {
  // With or without its trailing "/", and through a path that resolves to it.
  EXPECT_EQ(CopyIn(ws_ + "/", "101.1"), 0) << EngGetLastError();
  EXPECT_EQ(CopyIn(ws_, "102.1"), 0) << EngGetLastError();
  EXPECT_EQ(CopyIn(ws_ + "/below/..", "103.1"), 0) << EngGetLastError();
  EXPECT_EQ(ReadFile(ws_ + "/101.1"), "the document");
  EXPECT_EQ(Tree(ws_), (std::set<std::string>{"101.1", "102.1", "103.1", "below"}));
  // Never over another file; an identical one is taken as the copy.
  WriteFile(ws_ + "/other.1", "another document");
  EXPECT_EQ(CopyIn(ws_, "other.1"), EEXIST);
  EXPECT_EQ(ReadFile(ws_ + "/other.1"), "another document");
  EXPECT_EQ(CopyIn(ws_, "101.1"), 0);
  // What the insert of a new document asks on the way: the directory
  // "made", the file's and the directory's information.
  EXPECT_EQ(MakeDir(ws_ + "/"), 0) << EngGetLastError();
  EXPECT_EQ(Info(kOamFileInfo, ws_ + "/", "101.1"), 0) << EngGetLastError();
  EXPECT_EQ(Info(kOamDirInfo, ws_, nullptr), 0) << EngGetLastError();
  EXPECT_EQ(Info(kOamFileInfo, ws_ + "/", "none.1"), -1);
  EXPECT_EQ(EngGetLastError(), kEngFileMissing);
}

TEST_F(WorkstationDirTest, NowhereElseOutsideTheRootIsWritten) {
  // Below the workstation directory, beside it, a directory of the same
  // name elsewhere, a link that leads out of it, a workstation directory
  // that does not exist.
  std::filesystem::create_directories(base_ + "/x/ws");
  ASSERT_EQ(symlink((base_ + "/other").c_str(), (ws_ + "/out").c_str()), 0);
  AddWorkstation("PC2", base_ + "/gone");
  AddWorkstation("PC3", "relative/dir");
  for (const std::string& dir : {ws_ + "/below", base_ + "/other", base_ + "/x/ws",
                                 ws_ + "/out", base_ + "/gone", std::string("relative/dir")}) {
    SCOPED_TRACE(dir);
    EXPECT_TRUE(RefusedAsOutside(CopyIn(dir, "1.1")));
    EXPECT_TRUE(RefusedAsOutside(MakeDir(dir + "/new")));
    EXPECT_TRUE(RefusedAsOutside(Info(kOamFileInfo, dir, "1.1")));
  }
  EXPECT_TRUE(RefusedAsOutside(MakeDir(base_ + "/gone")));
  EXPECT_FALSE(Exists(base_ + "/gone"));
  EXPECT_TRUE(std::filesystem::is_empty(base_ + "/other"));
  EXPECT_TRUE(std::filesystem::is_empty(ws_ + "/below"));
  // The final name is a plain name.
  EXPECT_EQ(CopyIn(ws_, ".."), -1);
  EXPECT_EQ(EngGetLastError(), -3);
}

TEST_F(WorkstationDirTest, NothingThereIsReadAsAStoredFile) {
  WriteFile(ws_ + "/kept.1", "at the workstation");
  ASSERT_EQ(MakeDir(root_ + "/d"), 0);
  EXPECT_TRUE(RefusedAsOutside(CopyIn(root_ + "/d", "copy", kOamCopyStorage, ws_, "kept.1")));
  EXPECT_FALSE(Exists(root_ + "/d/copy"));
}

TEST_F(WorkstationDirTest, OnlyTheUncommittedCopyOfThisProcessIsRemoved) {
  // A failed insert takes its copy back: removed at once, before any commit.
  unsigned char p[layout::profile::kSize];
  MakeProfile(p, 7, "MEMO", "WP", "pending");
  ASSERT_EQ(EngInsert(kTabProfile, p), 0);  // a write group is open
  ASSERT_EQ(CopyIn(ws_, "7.1"), 0);
  EXPECT_EQ(Delete(ws_, "7.1"), 0) << EngGetLastError();
  EXPECT_FALSE(Exists(ws_ + "/7.1"));
  // Once committed, a copy there stays; and no other file there goes.
  ASSERT_EQ(CopyIn(ws_, "8.1"), 0);
  ASSERT_EQ(EngCommit(), 0);
  EXPECT_TRUE(RefusedAsOutside(Delete(ws_, "8.1")));
  WriteFile(ws_ + "/user.txt", "the user's own");
  EXPECT_TRUE(RefusedAsOutside(Delete(ws_, "user.txt")));
  EXPECT_EQ(ReadFile(ws_ + "/8.1"), "the document");
  EXPECT_EQ(ReadFile(ws_ + "/user.txt"), "the user's own");
}

TEST_F(WorkstationDirTest, TheCheckFindsADocumentsFileThereAndMissesOneThatIsGone) {
  namespace pr = layout::profile;
  unsigned char p[pr::kSize];
  MakeProfile(p, 11, "MEMO", "WP", "at the workstation");
  layout::PutText(p, pr::kLocation, (ws_ + "/").c_str());
  layout::PutText(p, pr::kFile, "11.1");
  ASSERT_EQ(EngInsert(kTabProfile, p), 0);
  MakeProfile(p, 12, "MEMO", "WP", "gone from it");
  layout::PutText(p, pr::kLocation, (ws_ + "/").c_str());
  layout::PutText(p, pr::kFile, "12.1");
  ASSERT_EQ(EngInsert(kTabProfile, p), 0);
  ASSERT_EQ(CopyIn(ws_, "11.1"), 0);
  ASSERT_EQ(EngCommit(), 0);
  std::vector<std::string> problems;
  auto report = [](void* ctx, const char* text) {
    static_cast<std::vector<std::string>*>(ctx)->push_back(text);
  };
  EXPECT_EQ(EngCheckStorage(report, &problems), 1);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0], "Document 12: file " + ws_ + "/12.1 is missing");
}

TEST_F(WorkstationDirTest, AnOutsideSourceIsOpenedByTheNativeFormOfItsInternalName) {
  // "résumé.txt" on disk (UTF-8); the caller names it in Windows-1252.
  WriteFile(outside_ + "/r\xc3\xa9sum\xc3\xa9.txt", "accented");
  ASSERT_EQ(MakeDir(root_ + "/d"), 0);
  EXPECT_EQ(CopyIn(root_ + "/d", "1.1", kOamCopyIn, outside_, "r\xe9sum\xe9.txt"), 0)
      << EngGetLastError();
  EXPECT_EQ(ReadFile(root_ + "/d/1.1"), "accented");
}

}  // namespace
