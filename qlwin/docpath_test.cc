// EngBuildDocPath over the dataset's settings.

#include "qlwin/other_connection_test_support.h"
#include "qlwin/storage_hooks.h"
#include "qlwin/storage_test_fixture.h"

namespace {

class DocPathTest : public StorageDatasetTest {};

TEST_F(DocPathTest, DefaultRulesGiveTypeThousandsAndVersionedNames) {
  unsigned char p[layout::profile::kSize];
  MakeProfile(p, 1234, "MEMO", "WP", "x", "I", 3);
  ASSERT_EQ(EngBuildDocPath(p), 0) << EngGetLastError();
  char root[256];
  ASSERT_EQ(EngGetSetting("storage_root", root, sizeof root), 0);
  std::string stored_root = root[0] == '/' ? root : dir_ + "/" + root;
  EXPECT_EQ(Location(p), stored_root + "/MEMO/1/");
  EXPECT_EQ(File(p), "00001234.003");
}

// A dataset opened by a relative path still gets absolute Locations: a
// relative one would name another directory from any other working directory.
TEST_F(DocPathTest, ARelativeDatasetPathGivesAnAbsoluteLocation) {
  EngCloseDataset();
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(base_.c_str()), 0);
  int opened = EngOpenDataset("./ds", nullptr, nullptr, nullptr);
  unsigned char p[layout::profile::kSize];
  MakeProfile(p, 1234, "MEMO", "WP", "x");
  int built = opened == 0 ? EngBuildDocPath(p) : -1;
  ASSERT_EQ(chdir(cwd), 0);
  ASSERT_EQ(opened, 0) << EngGetLastError();
  ASSERT_EQ(built, 0) << EngGetLastError();
  char root[256];
  ASSERT_EQ(EngGetSetting("storage_root", root, sizeof root), 0);
  ASSERT_NE(root[0], '/');  // the default root lies in the dataset directory
  EXPECT_EQ(Location(p), dir_ + "/" + root + "/MEMO/1/");
}

TEST_F(DocPathTest, RulesComeFromTheSettings) {
  ASSERT_EQ(EngSetSetting("location_rule", "{author}/{docnum/100:02}"), 0);
  ASSERT_EQ(EngSetSetting("file_rule", "D{docnum}.V{version}"), 0);
  unsigned char p[layout::profile::kSize];
  MakeProfile(p, 1234, "MEMO", "WP", "x");
  ASSERT_EQ(EngBuildDocPath(p), 0) << EngGetLastError();
  EXPECT_NE(Location(p).find("/JSMITH/12/"), std::string::npos) << Location(p);
  EXPECT_EQ(File(p), "D1234.V1");
}

// The rules and the root are read once per open dataset: a change made
// through EngSetSetting applies to the next path at once, a bad stored rule
// is reported for every path, and a new open reads them again.
TEST_F(DocPathTest, ChangedRulesApplyToTheNextPath) {
  unsigned char p[layout::profile::kSize];
  MakeProfile(p, 1234, "MEMO", "WP", "x");
  ASSERT_EQ(EngBuildDocPath(p), 0) << EngGetLastError();
  EXPECT_EQ(File(p), "00001234.001");
  ASSERT_EQ(EngSetSetting("file_rule", "F{docnum}"), 0);
  ASSERT_EQ(EngBuildDocPath(p), 0) << EngGetLastError();
  EXPECT_EQ(File(p), "F1234");
  std::string other_root = base_ + "/elsewhere";
  std::filesystem::create_directories(other_root);
  ASSERT_EQ(EngSetSetting("storage_root", other_root.c_str()), 0) << EngGetLastError();
  ASSERT_EQ(EngBuildDocPath(p), 0) << EngGetLastError();
  EXPECT_EQ(Location(p), other_root + "/MEMO/1/");

  // A rule stored behind the engine's back (it refuses such a value) that
  // does not parse: refused for every document once the dataset is opened again.
  ASSERT_EQ(EngCloseDataset(), 0);
  ASSERT_EQ(OtherConnection(dir_, "UPDATE settings SET value = '{docnum' WHERE name = 'file_rule'"), "");
  ASSERT_EQ(EngOpenDataset(dir_.c_str(), nullptr, nullptr, nullptr), 0) << EngGetLastError();
  for (uint32_t doc : {5u, 6u}) {
    MakeProfile(p, doc, "MEMO", "WP", "x");
    EXPECT_EQ(EngBuildDocPath(p), -1);
    EXPECT_EQ(EngGetLastError(), kEngOwnText);
    char text[200];
    ASSERT_GT(EngGetErrorText(text, sizeof text), 0);
    EXPECT_EQ(std::string(text).find("Document " + std::to_string(doc) + ": file rule:"), 0u)
        << text;
  }
  ASSERT_EQ(EngSetSetting("file_rule", "G{docnum}"), 0);
  ASSERT_EQ(EngBuildDocPath(p), 0) << EngGetLastError();
  EXPECT_EQ(File(p), "G6");
}

TEST_F(DocPathTest, RefusalsLeaveTheProfileAsItWasAndSayWhy) {
  unsigned char p[layout::profile::kSize], before[layout::profile::kSize];
  MakeProfile(p, 5, "A/B", "WP", "x");
  layout::PutText(p, layout::profile::kLocation, "old/");
  std::memcpy(before, p, sizeof p);
  char text[200];
  EXPECT_EQ(EngBuildDocPath(p), -1);
  EXPECT_EQ(EngGetLastError(), kEngOwnText);
  ASSERT_GT(EngGetErrorText(text, sizeof text), 0);
  EXPECT_NE(std::string(text).find("type"), std::string::npos) << text;
  EXPECT_EQ(std::memcmp(p, before, sizeof p), 0);

  // A storage root so long that no Location fits.
  std::string longroot = base_ + "/" + std::string(60, 'r');
  std::filesystem::create_directories(longroot);
  ASSERT_EQ(EngSetSetting("storage_root", longroot.c_str()), 0) << EngGetLastError();
  MakeProfile(p, 5, "MEMO", "WP", "x");
  std::memcpy(before, p, sizeof p);
  EXPECT_EQ(EngBuildDocPath(p), -1);
  EXPECT_EQ(EngGetLastError(), kEngOwnText);
  ASSERT_GT(EngGetErrorText(text, sizeof text), 0);
  EXPECT_NE(std::string(text).find("68 fit"), std::string::npos) << text;
  EXPECT_EQ(std::memcmp(p, before, sizeof p), 0);
  EXPECT_EQ(EngBuildDocPath(nullptr), -1);
  EXPECT_EQ(EngGetLastError(), kEngInvalidParam);
}

TEST_F(DocPathTest, RuleSettingsAreCheckedBeforeTheyAreStored) {
  std::string why;
  EXPECT_TRUE(StorageCheckSetting("location_rule", "{type}/{docnum/1000}", &why));
  EXPECT_TRUE(StorageCheckSetting("location_rule", "", &why));  // the default
  EXPECT_TRUE(StorageCheckSetting("group_ms", "anything", &why));  // not ours
  EXPECT_FALSE(StorageCheckSetting("location_rule", "../{type}", &why));
  EXPECT_FALSE(StorageCheckSetting("file_rule", "{docnum}/{version}", &why));
  EXPECT_FALSE(StorageCheckSetting("file_rule", "{nosuch}", &why));
  EXPECT_NE(why.find("unknown field"), std::string::npos) << why;
}

}  // namespace
