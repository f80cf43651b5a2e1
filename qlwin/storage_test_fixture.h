// A real dataset in a fresh temporary directory for the storage tests: created
// with EngCreateDataset, opened, closed and removed again around each test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "qlwin/layout/application.h"
#include "qlwin/layout/doctype.h"
#include "qlwin/layout/profile.h"
#include "qlwin/layout/version.h"
#include "qlwin/qlwin.h"
#include "qlwin/qlwin_admin.h"
#include "qlwin/fault.h"

class StorageDatasetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qlst-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    base_ = tmpl;
    dir_ = base_ + "/ds";
    ASSERT_EQ(EngCreateDataset(dir_.c_str(), nullptr), 0) << EngGetLastError();
    ASSERT_EQ(EngOpenDataset(dir_.c_str(), nullptr, nullptr, nullptr), 0) << EngGetLastError();
    char root[256] = {};
    ASSERT_EQ(EngGetSetting("storage_root", root, sizeof root), 0);
    root_ = std::filesystem::weakly_canonical(std::filesystem::path(dir_) / root).string();
    outside_ = base_ + "/outside";
    std::filesystem::create_directories(outside_);
  }

  void TearDown() override {
    unsetenv("QL_FAULT");
    FaultReset();
    EngCloseDataset();
    std::error_code ec;
    std::filesystem::remove_all(base_, ec);
  }

  static void WriteFile(const std::string& path, const std::string& data) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << data;
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
  }
  // Every entry below dir (relative names), to see that nothing else appeared.
  static std::set<std::string> Tree(const std::string& dir) {
    std::set<std::string> names;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         it != std::filesystem::recursive_directory_iterator(); ++it)
      names.insert(std::filesystem::relative(it->path(), dir).string());
    return names;
  }

  // A profile record with the fields the storage code reads.
  static void MakeProfile(unsigned char* p, uint32_t doc, const char* type, const char* app,
                          const char* name, const char* status = "I", uint16_t version = 1) {
    namespace pr = layout::profile;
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
    EXPECT_EQ(EngBuildDocPath(p), 0) << EngGetLastError();
    EXPECT_EQ(EngInsert(kTabProfile, p), 0) << EngGetLastError();
    std::string path = Location(p) + File(p);
    if (data) WriteFile(path, data);
    return path;
  }

  static void AddVersion(uint32_t doc, uint16_t v, const char* file) {
    namespace vr = layout::version;
    unsigned char r[vr::kSize] = {};
    layout::PutU32(r, vr::kDocNumber, doc);
    layout::PutU16(r, vr::kVersion, v);
    layout::PutText(r, vr::kFile, file);
    EXPECT_EQ(EngInsert(kTabVersion, r), 0) << EngGetLastError();
  }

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
    layout::PutU32(p, layout::profile::kDocNumber, doc);
    return EngGetEqual(kTabProfile, 1, p) == 0;
  }
  static std::string Location(const unsigned char* p) {
    return layout::FieldPtr(p, layout::profile::kLocation);
  }
  static std::string File(const unsigned char* p) {
    return layout::FieldPtr(p, layout::profile::kFile);
  }

  static void InjectFault(const char* spec) {
    setenv("QL_FAULT", spec, 1);
    FaultReset();
  }

  std::string base_, dir_, root_, outside_;
};
