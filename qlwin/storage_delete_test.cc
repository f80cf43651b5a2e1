// Deleting a profile takes its stored files and index entry with it.
#include "qlwin/storage_test_fixture.h"

namespace {

// Adds nothing to the base fixture except a suite name of its own for these tests.
class ProfileDeleteTest : public StorageDatasetTest {};

TEST_F(ProfileDeleteTest, RemovesCurrentAndOlderVersionFilesAfterTheCommit) {
  std::string current = AddDocument(1500, "MEMO", "three versions", "v3", "WP", 3);
  // The slash stays in loc, so a bare file name can be appended directly.
  std::string loc = current.substr(0, current.rfind('/') + 1);
  WriteFile(loc + "v1.file", "v1");
  WriteFile(loc + "v2.file", "v2");
  // No record names this file, so its survival shows that removal goes by recorded names and does
  // not sweep the directory.
  WriteFile(loc + "neighbour", "another document's file");
  AddVersion(1500, 1, "v1.file");
  AddVersion(1500, 2, "v2.file");
  // Without an index entry before the delete, the zero hits expected at the end would prove
  // nothing.
  ASSERT_EQ(EngIndexText(1, 1500), 0);
  ASSERT_EQ(EngCommit(), 0);

  unsigned char p[layout::profile::kSize];
  ASSERT_TRUE(ReadProfileRec(1500, p));
  ASSERT_EQ(EngDelete(kTabProfile), 0) << EngGetLastError();
  ASSERT_EQ(EngCommit(), 0);
  EXPECT_FALSE(Exists(current));
  EXPECT_FALSE(Exists(loc + "v1.file"));
  EXPECT_FALSE(Exists(loc + "v2.file"));
  EXPECT_EQ(ReadFile(loc + "neighbour"), "another document's file");
  // Starting at -1 means the expected 0 has to come from the search itself.
  int count = -1;
  uint32_t* hits = nullptr;
  ASSERT_EQ(EngSearch(0, &count, 10, &hits, "(versions)"), 0);
  EXPECT_EQ(count, 0);
}

TEST_F(ProfileDeleteTest, FilesStayUntilTheDeleteIsCommitted) {
  // Group commits: a profile deleted in an open group still has its file
  // until the group commits.
  ASSERT_EQ(EngSetSetting("commit", "group"), 0);
  ASSERT_EQ(EngSetSetting("group_ms", "100000"), 0) << EngGetLastError();  // no timer commit
  std::string file = AddDocument(7, "MEMO", "seven", "x");
  ASSERT_EQ(EngCommit(), 0);
  unsigned char p[layout::profile::kSize];
  ASSERT_TRUE(ReadProfileRec(7, p));
  ASSERT_EQ(EngDelete(kTabProfile), 0);
  // The delete has only queued the removal through StoreAfterCommit, and the group is still open.
  EXPECT_TRUE(Exists(file));
  ASSERT_EQ(EngCommit(), 0);
  EXPECT_FALSE(Exists(file));
}

// Document 60 is spared by the external status check in StorageOnProfileDelete. Document 61 gets
// past that check, but NamedByOther returns -1 for a directory outside the root, so its file is
// never queued. Since 60 is deleted first, no other profile names ext.doc by then, and the root
// check alone protects it.
TEST_F(ProfileDeleteTest, NeverTouchesFilesOutsideTheRootOrOfExternalDocuments) {
  WriteFile(outside_ + "/ext.doc", "external");
  unsigned char p[layout::profile::kSize];
  MakeProfile(p, 60, "MEMO", "WP", "external", "E");
  layout::PutText(p, layout::profile::kLocation, (outside_ + "/").c_str());
  layout::PutText(p, layout::profile::kFile, "ext.doc");
  ASSERT_EQ(EngInsert(kTabProfile, p), 0);
  MakeProfile(p, 61, "MEMO", "WP", "internal but elsewhere");
  layout::PutText(p, layout::profile::kLocation, (outside_ + "/").c_str());
  layout::PutText(p, layout::profile::kFile, "ext.doc");
  ASSERT_EQ(EngInsert(kTabProfile, p), 0);
  for (uint32_t d : {60u, 61u}) {
    ASSERT_TRUE(ReadProfileRec(d, p));
    ASSERT_EQ(EngDelete(kTabProfile), 0);
  }
  ASSERT_EQ(EngCommit(), 0);
  EXPECT_EQ(ReadFile(outside_ + "/ext.doc"), "external");
}

}  // namespace
