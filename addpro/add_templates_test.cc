// File templates against a real directory tree.
#include "addpro/add_templates.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lib/testing/scratch.h"

namespace {

class TemplateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // realpath of the scratch directory (it may itself lie below a link).
    root_ = std::filesystem::canonical(dir_.path()).string();
    for (const char* f : {"in/b.txt", "in/a.txt", "in/B.txt", "in/c.doc", "in/.hidden.txt",
                          "in/x[1].txt", "other/a.txt", "other/z.txt", "in2/m.txt"})
      qltest::WriteFile(root_ + "/" + f, f);
    std::filesystem::create_directories(root_ + "/in/sub.txt");  // a directory that matches
    mkfifo((root_ + "/in/pipe.txt").c_str(), 0600);
    symlink((root_ + "/other/z.txt").c_str(), (root_ + "/in/link.txt").c_str());
    symlink((root_ + "/gone").c_str(), (root_ + "/in/dangling.txt").c_str());
  }

  std::vector<std::string> Expand(const std::string& pattern) {
    std::vector<std::string> got;
    std::size_t n = ExpandTemplate(
        pattern.c_str(),
        [](const char* path, void* ctx) { static_cast<std::vector<std::string>*>(ctx)->push_back(path); },
        &got);
    EXPECT_EQ(n, got.size());
    return got;
  }

  qltest::ScratchDir dir_;
  std::string root_;
};

TEST_F(TemplateTest, RegularFilesInNameOrderWithTheirAbsolutePaths) {
  const std::string in = root_ + "/in/";
  // Bytewise order (B before a); a directory, a pipe and a dangling link are
  // passed over, a link to a file is a file, a leading "." is matched only
  // explicitly.
  EXPECT_EQ(Expand(root_ + "/in/*.txt"),
            (std::vector<std::string>{in + "B.txt", in + "a.txt", in + "b.txt", in + "link.txt",
                                      in + "x[1].txt"}));
  EXPECT_EQ(Expand(root_ + "/in/.*.txt"), std::vector<std::string>{in + ".hidden.txt"});
  EXPECT_EQ(Expand(root_ + "/in/?.doc"), std::vector<std::string>{in + "c.doc"});
  EXPECT_EQ(Expand(root_ + "/in/[ab].txt"), (std::vector<std::string>{in + "a.txt", in + "b.txt"}));
  EXPECT_EQ(Expand(root_ + "/in/x\\[1\\].txt"), std::vector<std::string>{in + "x[1].txt"});
}

TEST_F(TemplateTest, TheDirectoryIsResolvedAndMayHoldWildcards) {
  // ".", ".." and a relative template become one absolute path.
  ASSERT_EQ(chdir((root_ + "/in").c_str()), 0);
  EXPECT_EQ(Expand("./../other/./a.txt"), std::vector<std::string>{root_ + "/other/a.txt"});
  EXPECT_EQ(Expand("c.doc"), std::vector<std::string>{root_ + "/in/c.doc"});
  // Directories in name order, the names of each in name order.
  EXPECT_EQ(Expand(root_ + "/*/a.txt"),
            (std::vector<std::string>{root_ + "/in/a.txt", root_ + "/other/a.txt"}));
  EXPECT_EQ(Expand(root_ + "/in*/[mc]*"),
            (std::vector<std::string>{root_ + "/in/c.doc", root_ + "/in2/m.txt"}));
  // A wildcard takes hidden directories, never "." or "..": "in/.*/*.txt"
  // is no way to the files of "in" or of the tree above it. Written out,
  // ".." is followed.
  std::filesystem::create_directories(root_ + "/in/.cache");
  qltest::WriteFile(root_ + "/in/.cache/h.txt", "h");
  qltest::WriteFile(root_ + "/top.txt", "t");
  EXPECT_EQ(Expand(root_ + "/in/.*/*.txt"), std::vector<std::string>{root_ + "/in/.cache/h.txt"});
  EXPECT_EQ(Expand(root_ + "/in/.?/*.txt"), std::vector<std::string>{});
  EXPECT_EQ(Expand(root_ + "/in*/../other/a.txt"),
            (std::vector<std::string>{root_ + "/other/a.txt", root_ + "/other/a.txt"}));
  ASSERT_EQ(chdir("/"), 0);
}

TEST_F(TemplateTest, WhatMatchesNoRegularFileHandsNothingOn) {
  for (const std::string& none :
       {root_ + "/in/*.pdf", root_ + "/in/sub.txt", root_ + "/in/pipe.txt", root_ + "/in/",
        root_ + "/in/dangling.txt",
        root_ + "/nodir/*.txt", root_ + "/in/missing.txt", root_ + "/none*/a.txt"})
    EXPECT_TRUE(Expand(none).empty()) << none;
}

TEST_F(TemplateTest, FilesThatAppearDuringTheRunAreNotTaken) {
  // A copy into the walked directory (the workstation's, say) while its
  // files are handed on never becomes a file of the run.
  std::vector<std::string> got;
  struct Ctx {
    std::vector<std::string>* got;
    std::string dir;
  } ctx{&got, root_ + "/other"};
  ExpandTemplate(
      (root_ + "/other/*").c_str(),
      [](const char* path, void* p) {
        auto* c = static_cast<Ctx*>(p);
        c->got->push_back(path);
        qltest::WriteFile(std::string(path) + ".copy", "new");
      },
      &ctx);
  EXPECT_EQ(got, (std::vector<std::string>{root_ + "/other/a.txt", root_ + "/other/z.txt"}));
}

}  // namespace
