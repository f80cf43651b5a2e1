// A real dataset in a fresh scratch directory for the storage tests: created
// with EngCreateDataset, opened, closed and removed again around each test
// (on the test-support library, lib/testing).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "lib/testing/dataset.h"
#include "lib/testing/faults.h"
#include "lib/testing/scratch.h"

#include "qlwin/layout/application.h"
#include "qlwin/layout/doctype.h"
#include "qlwin/layout/profile.h"
#include "qlwin/layout/version.h"
#include "qlwin/qlwin.h"
#include "qlwin/qlwin_admin.h"

// SetUp leaves an open dataset, its resolved root in root_ and a directory beside the dataset in
// outside_. The helpers then insert records through the engine itself, so a test starts from rows
// stored the same way as a program's.
class StorageDatasetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = scratch_.path();
    dir_ = base_ + "/ds";
    ASSERT_EQ(qltest::CreateDataset(dir_, nullptr), 0) << EngGetLastError();
    ASSERT_EQ(EngOpenDataset(dir_.c_str(), nullptr, nullptr, nullptr), 0) << EngGetLastError();
    char root[256] = {};
    ASSERT_EQ(EngGetSetting("storage_root", root, sizeof root), 0);
    // The setting may be relative to the dataset directory; an absolute value replaces dir_ in the
    // join. Symbolic links are resolved too, so root_ can be compared with paths the storage code
    // has resolved, and parts that do not exist yet are accepted.
    root_ = std::filesystem::weakly_canonical(std::filesystem::path(dir_) / root).string();
    outside_ = base_ + "/outside";
    std::filesystem::create_directories(outside_);
  }

  void TearDown() override {
    // Faults go first, so that the close does not run into one a test injected. This also runs
    // when an assertion in SetUp failed.
    qltest::SetFaults(nullptr);
    EngCloseDataset();
  }

  static void WriteFile(const std::string& path, const std::string& data) {
    qltest::WriteFile(path, data);
  }
  static std::string ReadFile(const std::string& path) { return qltest::ReadFile(path); }
  static bool Exists(const std::string& path) { return qltest::Exists(path); }
  // Every entry below dir (relative names), to see that nothing else appeared.
  static std::set<std::string> Tree(const std::string& dir) { return qltest::FileTree(dir); }

  // A profile record with the fields the storage code reads.
  static void MakeProfile(unsigned char* p, uint32_t doc, const char* type, const char* app,
                          const char* name, const char* status = "I", uint16_t version = 1) {
    namespace pr = layout::profile;
    // Zeroing first leaves every field not set below empty, so the caller's buffer may hold
    // anything but must have room for pr::kSize bytes.
    std::memset(p, 0, pr::kSize);
    layout::PutU32(p, pr::kDocNumber, doc);
    layout::PutText(p, pr::kType, type);
    layout::PutText(p, pr::kApplication, app);
    layout::PutText(p, pr::kName, name);
    layout::PutText(p, pr::kAuthor, "JSMITH");
    layout::PutText(p, pr::kStatus, status);
    layout::PutText(p, pr::kInUse, "N");
    layout::PutU16(p, pr::kVersionNumber, version);
  }

  // Inserts a profile with its path built by the rules; its file (when data is
  // given) written at that place. Returns the file's path.
  std::string AddDocument(uint32_t doc, const char* type, const char* name, const char* data,
                          const char* app = "WP", uint16_t version = 1) {
    unsigned char p[layout::profile::kSize];
    MakeProfile(p, doc, type, app, name, "I", version);
    // Must come before the insert: it fills the location and file fields in p, so the stored
    // record and the path returned below agree. The checks are EXPECT because ASSERT cannot be
    // used in a function that returns a value.
    EXPECT_EQ(EngBuildDocPath(p), 0) << EngGetLastError();
    EXPECT_EQ(EngInsert(kTabProfile, p), 0) << EngGetLastError();
    std::string path = Location(p) + File(p);
    // Null data gives a profile whose file is not written here, while "" still writes an empty
    // file.
    if (data) WriteFile(path, data);
    return path;
  }

  // Adds the record only; a test that needs the version's file on disk writes it itself.
  static void AddVersion(uint32_t doc, uint16_t v, const char* file) {
    namespace vr = layout::version;
    unsigned char r[vr::kSize] = {};
    layout::PutU32(r, vr::kDocNumber, doc);
    layout::PutU16(r, vr::kVersion, v);
    layout::PutText(r, vr::kFile, file);
    EXPECT_EQ(EngInsert(kTabVersion, r), 0) << EngGetLastError();
  }

  // Adds one document type and one application, each with its own index flag, so a test can
  // combine the two flags freely.
  static void AddCodes(const char* type, const char* type_flag, const char* app,
                       const char* app_flag) {
    unsigned char t[layout::doctype::kSize] = {};
    layout::PutText(t, layout::doctype::kCode, type);
    layout::PutText(t, layout::doctype::kIndexFlag, type_flag);
    EXPECT_EQ(EngInsert(kTabDocType, t), 0) << EngGetLastError();
    unsigned char a[layout::application::kSize] = {};
    layout::PutText(a, layout::application::kCode, app);
    layout::PutText(a, layout::application::kIndexFlag, app_flag);
    EXPECT_EQ(EngInsert(kTabApplication, a), 0) << EngGetLastError();
  }

  static bool ReadProfileRec(uint32_t doc, unsigned char* p) {
    std::memset(p, 0, layout::profile::kSize);
    // The number is the search key, read from the same buffer that receives the record, so it has
    // to be set after the clearing.
    layout::PutU32(p, layout::profile::kDocNumber, doc);
    return EngGetEqual(kTabProfile, 1, p) == 0;
  }
  static std::string Location(const unsigned char* p) {
    return layout::FieldPtr(p, layout::profile::kLocation);
  }
  static std::string File(const unsigned char* p) {
    return layout::FieldPtr(p, layout::profile::kFile);
  }

  // The faults stay in force until the next call or TearDown.
  static void InjectFault(const char* faults) { qltest::SetFaults(faults); }

  // As a member it is destroyed after TearDown, so the dataset is closed before its directory
  // goes.
  qltest::ScratchDir scratch_;
  std::string base_, dir_, root_, outside_;
};
