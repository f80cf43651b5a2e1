#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "qlwin/layout/file_status.h"
#include "qlwin/storage_test_fixture.h"

namespace {

class OamTest : public StorageDatasetTest {
 protected:
  int Copy(int op, const std::string& sl, const std::string& sf, const std::string& dl,
           const std::string& df) {
    CopyRequest r{sl.c_str(), sf.c_str(), dl.c_str(), df.c_str(), 0};
    return EngCallOam(op, 0, 0, &r, nullptr, 1);
  }
  int Delete(const std::string& loc, const std::string& file) {
    OamPathPair p{loc.c_str(), file.c_str()};
    return EngCallOam(kOamDelete, 0, 0, &p, nullptr, 1);
  }
  int MakeDir(const std::string& loc) {
    OamPathPair p{loc.c_str(), nullptr};
    return EngCallOam(kOamMakeDir, 0, 0, &p, nullptr, 1);
  }
  std::string Src(const char* name, const char* data) {
    std::string path = outside_ + "/" + name;
    WriteFile(path, data);
    return path;
  }
};

TEST_F(OamTest, CopyIntoStorageKeepsContentAndModificationTimeAndLeavesNoTemporaryFile) {
  std::string src = Src("in.txt", "hello document");
  struct timeval times[2] = {{1000000000, 0}, {1234567890, 0}};
  ASSERT_EQ(utimes(src.c_str(), times), 0);
  ASSERT_EQ(MakeDir(root_ + "/MEMO/0"), 0);
  // 20 from outside, then 22 from that stored file within the storage.
  ASSERT_EQ(Copy(kOamCopyIn, outside_, "in.txt", root_ + "/MEMO/0/", "00000001.001"), 0)
      << EngGetLastError();
  ASSERT_EQ(Copy(kOamCopyStorage, root_ + "/MEMO/0/", "00000001.001", root_ + "/MEMO/0/",
                 "00000001.002"),
            0)
      << EngGetLastError();
  for (const char* name : {"00000001.001", "00000001.002"}) {
    SCOPED_TRACE(name);
    std::string dst = root_ + "/MEMO/0/" + name;
    EXPECT_EQ(ReadFile(dst), "hello document");
    struct stat st;
    ASSERT_EQ(stat(dst.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1234567890);
  }
  EXPECT_EQ(Tree(root_ + "/MEMO/0"), (std::set<std::string>{"00000001.001", "00000001.002"}));
  // An empty file copies too.
  Src("empty", "");
  ASSERT_EQ(Copy(kOamCopyIn, outside_, "empty", root_ + "/MEMO/0", "empty"), 0);
  EXPECT_EQ(ReadFile(root_ + "/MEMO/0/empty"), "");
}

TEST_F(OamTest, ACopyNeverReplacesAFileButAdoptsAnIdenticalOne) {
  ASSERT_EQ(MakeDir(root_ + "/d"), 0);
  Src("in.txt", "the document");
  WriteFile(root_ + "/d/same", "the document");
  WriteFile(root_ + "/d/other", "the documenT");
  WriteFile(root_ + "/d/longer", "the document and more");
  WriteFile(outside_ + "/target", "the document");
  ASSERT_EQ(symlink((outside_ + "/target").c_str(), (root_ + "/d/link").c_str()), 0);
  ASSERT_EQ(MakeDir(root_ + "/d/dir"), 0);
  struct stat before;
  ASSERT_EQ(stat((root_ + "/d/same").c_str(), &before), 0);
  for (int op : {kOamCopyIn, kOamCopyStorage}) {
    SCOPED_TRACE(op);
    std::string src_dir = op == kOamCopyIn ? outside_ : root_ + "/d";
    std::string src = op == kOamCopyIn ? "in.txt" : "same";
    // Identical bytes: kept as the copy, the very same file.
    EXPECT_EQ(Copy(op, src_dir, src, root_ + "/d", "same"), 0) << EngGetLastError();
    struct stat st;
    ASSERT_EQ(stat((root_ + "/d/same").c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, before.st_ino);
    // Anything else holding the name is refused and left as it was.
    for (const char* taken : {"other", "longer", "link", "dir"}) {
      SCOPED_TRACE(taken);
      EXPECT_EQ(Copy(op, src_dir, src, root_ + "/d", taken), EEXIST);
    }
  }
  EXPECT_EQ(ReadFile(root_ + "/d/other"), "the documenT");
  EXPECT_EQ(ReadFile(root_ + "/d/longer"), "the document and more");
  EXPECT_EQ(ReadFile(outside_ + "/target"), "the document");
  EXPECT_TRUE(std::filesystem::is_symlink(root_ + "/d/link"));
  EXPECT_TRUE(std::filesystem::is_empty(root_ + "/d/dir"));
}

TEST_F(OamTest, StoredFilesAreReadOnlyFromInsideTheRoot) {
  WriteFile(outside_ + "/secret", "not the dataset's");
  ASSERT_EQ(MakeDir(root_ + "/d"), 0);
  ASSERT_EQ(symlink(outside_.c_str(), (root_ + "/leak").c_str()), 0);
  ASSERT_EQ(symlink((outside_ + "/secret").c_str(), (root_ + "/d/link").c_str()), 0);
  WriteFile(root_ + "/d/inside", "stored");
  ASSERT_EQ(symlink((root_ + "/d/inside").c_str(), (root_ + "/d/inner-link").c_str()), 0);
  const std::pair<std::string, std::string> refused[] = {
      {outside_, "secret"},          // elsewhere
      {root_ + "/..", "outside/secret"},
      {root_ + "/leak", "secret"},   // through a directory link leading out
      {root_ + "/d", "link"},        // a link as the file itself is never followed
      {root_ + "/d", "inner-link"},  // ... not even one that stays inside
  };
  namespace fs = layout::file_status;
  for (const auto& [loc, file] : refused) {
    SCOPED_TRACE(loc + " + " + file);
    EXPECT_EQ(Copy(kOamCopyStorage, loc, file, root_ + "/d", "copy"), -1);
    EXPECT_EQ(EngGetLastError(), kEngNoAccess);
    FileStatusBlock b{loc.c_str(), file.c_str(), {}};
    if (file.find("link") == std::string::npos) {
      EXPECT_EQ(EngCallOam(kOamFileInfo, 0, 0, &b, nullptr, 1), -1);
      EXPECT_EQ(EngGetLastError(), kEngNoAccess);
    } else {  // the information is the link's own: not a regular file
      ASSERT_EQ(EngCallOam(kOamFileInfo, 0, 0, &b, nullptr, 1), 0);
      EXPECT_FALSE(layout::GetU16(b.stat, fs::kMode) & fs::kModeRegular);
    }
  }
  FileStatusBlock dir{outside_.c_str(), nullptr, {}};
  EXPECT_EQ(EngCallOam(kOamDirInfo, 0, 0, &dir, nullptr, 1), -1);
  EXPECT_EQ(EngGetLastError(), kEngNoAccess);
  EXPECT_FALSE(Exists(root_ + "/d/copy"));
  // A document whose Location leads out: its own file is not read either.
  unsigned char p[layout::profile::kSize];
  MakeProfile(p, 40, "MEMO", "WP", "elsewhere");
  layout::PutText(p, layout::profile::kLocation, (outside_ + "/").c_str());
  layout::PutText(p, layout::profile::kFile, "secret");
  ASSERT_EQ(EngInsert(kTabProfile, p), 0);
  CopyRequest own{(root_ + "/d").c_str(), "own", nullptr, nullptr, -1};
  std::string d = root_ + "/d";
  own.srcLocation = d.c_str();
  EXPECT_EQ(EngCallOam(kOamCopyStorage, 40, 0, &own, nullptr, 0), -1);
  EXPECT_EQ(EngGetLastError(), kEngNoAccess);
  EXPECT_FALSE(Exists(root_ + "/d/own"));
  // The source of operation 20 is the caller's to name: read from anywhere.
  EXPECT_EQ(Copy(kOamCopyIn, outside_, "secret", root_ + "/d", "imported"), 0);
  EXPECT_EQ(ReadFile(root_ + "/d/imported"), "not the dataset's");
}

TEST_F(OamTest, OnePairCopyFormsUseTheDocumentsOwnPlace) {
  std::string own = AddDocument(5, "MEMO", "five", nullptr);
  ASSERT_EQ(MakeDir(own.substr(0, own.rfind('/'))), 0);
  std::string src = Src("five.txt", "version one");
  // Direction 1: the pair given is the source, the destination the document's file.
  CopyRequest in{outside_.c_str(), "five.txt", nullptr, nullptr, 1};
  ASSERT_EQ(EngCallOam(kOamCopyIn, 5, 1, &in, nullptr, 0), 0) << EngGetLastError();
  EXPECT_EQ(ReadFile(own), "version one");
  // Direction -1: the pair given is the destination, the source the document's file.
  std::string back = root_ + "/export";
  ASSERT_EQ(MakeDir(back), 0);
  CopyRequest out{back.c_str(), "copy.txt", nullptr, nullptr, -1};
  ASSERT_EQ(EngCallOam(kOamCopyStorage, 5, 0, &out, nullptr, 0), 0) << EngGetLastError();
  EXPECT_EQ(ReadFile(back + "/copy.txt"), "version one");
  // An older version: its file name comes from its version record.
  AddVersion(5, 1, "old.001");
  unsigned char p[layout::profile::kSize], changed[layout::profile::kSize];
  ASSERT_TRUE(ReadProfileRec(5, p));
  std::memcpy(changed, p, sizeof p);
  layout::PutU16(changed, layout::profile::kVersionNumber, 2);
  ASSERT_EQ(QL_update(kTabProfile, p, changed), 0);
  ASSERT_EQ(EngCallOam(kOamCopyIn, 5, 1, &in, nullptr, 0), 0) << EngGetLastError();
  EXPECT_EQ(ReadFile(Location(changed) + "old.001"), "version one");
  // No such document or version: -1/-101; a bad direction: -1/-3.
  EXPECT_EQ(EngCallOam(kOamCopyIn, 77, 0, &in, nullptr, 0), -1);
  EXPECT_EQ(EngGetLastError(), kEngNotFound);
  EXPECT_EQ(EngCallOam(kOamCopyIn, 5, 9, &in, nullptr, 0), -1);
  EXPECT_EQ(EngGetLastError(), kEngNotFound);
  CopyRequest bad{outside_.c_str(), "five.txt", nullptr, nullptr, 2};
  EXPECT_EQ(EngCallOam(kOamCopyIn, 5, 0, &bad, nullptr, 0), -1);
  EXPECT_EQ(EngGetLastError(), kEngInvalidParam);
}

TEST_F(OamTest, DestinationsOutsideTheStorageRootAreRefusedAndTouchNothing) {
  Src("in.txt", "data");
  // Files a refused delete would hit, one in each place the cases lead to.
  WriteFile(outside_ + "/x.txt", "outside");
  WriteFile(dir_ + "/x.txt", "dataset dir");
  WriteFile(base_ + "/x.txt", "base");
  ASSERT_EQ(symlink(outside_.c_str(), (root_ + "/leak").c_str()), 0);
  ASSERT_EQ(MakeDir(root_ + "/inner"), 0);
  ASSERT_EQ(symlink((root_ + "/inner").c_str(), (root_ + "/alias").c_str()), 0);
  std::set<std::string> before = Tree(outside_);
  struct Case {
    std::string loc, file;
  };
  const Case refused[] = {
      {root_ + "/..", "x.txt"},                   // climbs out by ".."
      {root_ + "/inner/../../..", "x.txt"},
      {root_, "../x.txt"},                        // the File climbs out
      {root_ + "/inner", "../../x.txt"},
      {outside_, "x.txt"},                        // an absolute path elsewhere
      {"/tmp", "qlst-should-not-exist.txt"},
      {root_ + "/leak", "x.txt"},                 // a symbolic link leading out
      {root_ + "/alias/../leak/", "x.txt"},
      {root_ + "/leak/", "sub/x.txt"},            // ... also below a level not there yet
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.loc + " + " + c.file);
    EXPECT_EQ(Copy(kOamCopyIn, outside_, "in.txt", c.loc, c.file), -1);
    EXPECT_EQ(EngGetLastError(), kEngNoAccess);
    EXPECT_EQ(Delete(c.loc, c.file), -1);
    EXPECT_EQ(EngGetLastError(), kEngNoAccess);
    std::string dir = c.loc + "/" + c.file + ".d";
    EXPECT_EQ(MakeDir(dir), -1);
    EXPECT_EQ(EngGetLastError(), kEngNoAccess);
    EXPECT_FALSE(Exists(dir));
  }
  EXPECT_EQ(Tree(outside_), before);
  EXPECT_EQ(ReadFile(outside_ + "/x.txt"), "outside");
  EXPECT_EQ(ReadFile(dir_ + "/x.txt"), "dataset dir");
  EXPECT_EQ(ReadFile(base_ + "/x.txt"), "base");
  EXPECT_FALSE(Exists("/tmp/qlst-should-not-exist.txt"));
  // A link that stays inside the root is a path like any other.
  EXPECT_EQ(Copy(kOamCopyIn, outside_, "in.txt", root_ + "/alias", "y.txt"), 0);
  EXPECT_EQ(ReadFile(root_ + "/inner/y.txt"), "data");
  EXPECT_EQ(MakeDir(root_ + "/alias/deeper"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(root_ + "/inner/deeper"));
  // A final name that is not a name.
  EXPECT_EQ(Copy(kOamCopyIn, outside_, "in.txt", root_, ".."), -1);
  EXPECT_EQ(EngGetLastError(), kEngInvalidParam);
}

TEST_F(OamTest, AnInterruptedCopyLeavesNeitherAPartialNorATemporaryFile) {
  std::string big(1 << 20, 'x');
  Src("big", big.c_str());
  ASSERT_EQ(MakeDir(root_ + "/d"), 0);
  WriteFile(root_ + "/d/existing", "old content");
  InjectFault("OamCopyData:1:-1:-107,OamCopyData:2:28:0");
  EXPECT_EQ(Copy(kOamCopyIn, outside_, "big", root_ + "/d", "new"), -1);
  EXPECT_EQ(EngGetLastError(), kEngIoError);
  EXPECT_EQ(Copy(kOamCopyIn, outside_, "big", root_ + "/d", "other"), 28);  // ENOSPC
  EXPECT_EQ(Tree(root_ + "/d"), (std::set<std::string>{"existing"}));
  EXPECT_EQ(ReadFile(root_ + "/d/existing"), "old content");
  // The third copy is not hit and goes through.
  EXPECT_EQ(Copy(kOamCopyIn, outside_, "big", root_ + "/d", "new"), 0);
  EXPECT_EQ(ReadFile(root_ + "/d/new"), big);
}

TEST_F(OamTest, CopyFailuresReportTheirCause) {
  ASSERT_EQ(MakeDir(root_ + "/d"), 0);
  EXPECT_EQ(Copy(kOamCopyIn, outside_, "missing", root_ + "/d", "x"), -1);
  EXPECT_EQ(EngGetLastError(), kEngFileMissing);
  Src("in", "1");
  EXPECT_EQ(Copy(kOamCopyIn, outside_, "in", root_ + "/nodir", "x"), -1);
  EXPECT_EQ(EngGetLastError(), kEngFileMissing);
  EXPECT_EQ(Copy(kOamCopyIn, base_, "outside", root_ + "/d", "x"), EISDIR);
  EXPECT_EQ(EngCallOam(kOamCopyIn, 0, 0, nullptr, nullptr, 1), -1);
  EXPECT_EQ(EngGetLastError(), kEngInvalidParam);
  EXPECT_EQ(Tree(root_ + "/d"), std::set<std::string>{});
}

TEST_F(OamTest, DeleteRemovesOneFileInsideTheRoot) {
  WriteFile(root_ + "/d/a", "1");
  WriteFile(root_ + "/d/b", "2");
  EXPECT_EQ(Delete(root_ + "/d/", "a"), 0);
  EXPECT_EQ(Tree(root_ + "/d"), (std::set<std::string>{"b"}));
  EXPECT_EQ(Delete(root_ + "/d", "a"), -1);
  EXPECT_EQ(EngGetLastError(), kEngFileMissing);
  EXPECT_EQ(Delete(root_ + "/d", ""), -1);
  EXPECT_EQ(EngGetLastError(), kEngInvalidParam);
  EXPECT_EQ(Delete(root_, "d"), EISDIR);
  // Without paths: the document's own file, which its profile names: it stays.
  std::string own = AddDocument(8, "MEMO", "eight", "text");
  EXPECT_EQ(EngCallOam(kOamDelete, 8, 0, nullptr, nullptr, 0), -1);
  EXPECT_EQ(EngGetLastError(), kEngOwnText);
  char text[200];
  EngGetErrorText(text, sizeof text);
  EXPECT_EQ(std::string(text), "File " + own + " stays: document 8 names it.");
  EXPECT_TRUE(Exists(own));
  // A link as the final name is removed, not what it points to.
  WriteFile(outside_ + "/target", "keep");
  ASSERT_EQ(symlink((outside_ + "/target").c_str(), (root_ + "/d/link").c_str()), 0);
  EXPECT_EQ(Delete(root_ + "/d", "link"), 0);
  EXPECT_EQ(ReadFile(outside_ + "/target"), "keep");
}

TEST_F(OamTest, FileInformationFillsTheStatusBlock) {
  namespace fs = layout::file_status;
  std::string own = AddDocument(9, "MEMO", "nine", "123456789");
  struct timeval times[2] = {{1500000000, 0}, {1600000000, 0}};
  ASSERT_EQ(utimes(own.c_str(), times), 0);
  unsigned char p[layout::profile::kSize];
  ASSERT_TRUE(ReadProfileRec(9, p));
  std::string loc = Location(p), file = File(p);

  FileStatusBlock b{loc.c_str(), file.c_str(), {}};
  ASSERT_EQ(EngCallOam(kOamFileInfo, 0, 0, &b, nullptr, 1), 0) << EngGetLastError();
  EXPECT_EQ(layout::GetU32(b.stat, fs::kSize32), 9u);
  EXPECT_EQ(layout::GetU32(b.stat, fs::kModified), 1600000000u);
  EXPECT_EQ(layout::GetU32(b.stat, fs::kAccess), 1500000000u);
  EXPECT_TRUE(layout::GetU16(b.stat, fs::kMode) & fs::kModeRegular);
  EXPECT_EQ(layout::GetU16(b.stat, fs::kLinks), 1u);

  FileStatusBlock own_block{nullptr, nullptr, {}};  // no paths: the document's own file
  ASSERT_EQ(EngCallOam(kOamFileInfo, 9, 0, &own_block, nullptr, 0), 0);
  EXPECT_EQ(std::memcmp(own_block.stat, b.stat, sizeof b.stat), 0);

  FileStatusBlock dir{loc.c_str(), nullptr, {}};
  ASSERT_EQ(EngCallOam(kOamDirInfo, 0, 0, &dir, nullptr, 1), 0);
  EXPECT_TRUE(layout::GetU16(dir.stat, fs::kMode) & fs::kModeDirectory);
  EXPECT_FALSE(layout::GetU16(dir.stat, fs::kMode) & fs::kModeRegular);

  FileStatusBlock missing{loc.c_str(), "nothing", {}};  // "no such file" is -1
  EXPECT_EQ(EngCallOam(kOamFileInfo, 0, 0, &missing, nullptr, 1), -1);
  EXPECT_EQ(EngGetLastError(), kEngFileMissing);
  // Outside the root nothing is told.
  WriteFile(outside_ + "/x", "ab");
  FileStatusBlock out{outside_.c_str(), "x", {}};
  EXPECT_EQ(EngCallOam(kOamFileInfo, 0, 0, &out, nullptr, 1), -1);
  EXPECT_EQ(EngGetLastError(), kEngNoAccess);
}

TEST_F(OamTest, MakeDirCreatesParentsAndAcceptsAnExistingDirectory) {
  EXPECT_EQ(MakeDir(root_ + "/a/b/c"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(root_ + "/a/b/c"));
  EXPECT_EQ(MakeDir(root_ + "/a/b/c/"), 0);
  EXPECT_EQ(MakeDir(root_ + "/a/./b/../b/d"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(root_ + "/a/b/d"));
  EXPECT_EQ(MakeDir(root_), 0);
  WriteFile(root_ + "/f", "");
  EXPECT_EQ(MakeDir(root_ + "/f/sub"), ENOTDIR);
  // A missing level followed by ".." is refused before anything is made.
  EXPECT_EQ(MakeDir(root_ + "/new/../../escape"), -1);
  EXPECT_FALSE(Exists(root_ + "/new"));
  // Without a Location: the document's own directory.
  unsigned char p[layout::profile::kSize];
  MakeProfile(p, 12, "LETTER", "WP", "twelve");
  ASSERT_EQ(EngBuildDocPath(p), 0);
  ASSERT_EQ(EngInsert(kTabProfile, p), 0);
  EXPECT_EQ(EngCallOam(kOamMakeDir, 12, 1, nullptr, nullptr, 0), 0) << EngGetLastError();
  EXPECT_TRUE(std::filesystem::is_directory(Location(p)));
}

TEST_F(OamTest, PathRequestsGiveTheDocumentsDirectory) {
  AddDocument(2001, "MEMO", "given", "x");
  AddDocument(2002, "REPORT", "new", nullptr);
  unsigned char p[layout::profile::kSize];
  ASSERT_TRUE(ReadProfileRec(2002, p));
  char buf[140];
  std::memset(buf, 'z', sizeof buf);
  ASSERT_EQ(EngCallOam(kOamPathNew, 2002, 1, buf, "QLCrePro", 0), 0) << EngGetLastError();
  EXPECT_EQ(std::string(buf), Location(p));
  EXPECT_TRUE(std::filesystem::is_directory(buf));  // made so the program can write there
  ASSERT_TRUE(ReadProfileRec(2001, p));
  ASSERT_EQ(EngCallOam(kOamPathGiven, 2001, 1, buf, "QLCrePro", 0), 0);
  EXPECT_EQ(std::string(buf), Location(p));
  EXPECT_EQ(EngCallOam(kOamPathGiven, 4444, 1, buf, "QLCrePro", 0), -1);
  EXPECT_EQ(EngGetLastError(), kEngNotFound);
  EXPECT_EQ(EngCallOam(kOamPathGiven, 2001, 1, nullptr, "QLCrePro", 0), -1);
  EXPECT_EQ(EngGetLastError(), kEngInvalidParam);
}

// The paths a program is handed lie inside the storage root: a Location
// elsewhere (edited, loaded), a File that climbs out, or a symbolic link at
// the file's place would let it read or write any file of the user's; they
// are refused (-1/-5). A file not there yet is fine.
TEST_F(OamTest, PathRequestsHandOutOnlyPlacesInsideTheRoot) {
  WriteFile(outside_ + "/secret.txt", "not the dataset's");
  auto add = [](uint32_t doc, const std::string& loc, const char* file) {
    unsigned char p[layout::profile::kSize];
    MakeProfile(p, doc, "MEMO", "WP", "placed by hand");
    layout::PutText(p, layout::profile::kLocation, loc.c_str());
    layout::PutText(p, layout::profile::kFile, file);
    ASSERT_EQ(EngInsert(kTabProfile, p), 0) << EngGetLastError();
  };
  ASSERT_EQ(MakeDir(root_ + "/MEMO/0"), 0);
  add(2101, outside_ + "/", "secret.txt");
  add(2102, root_ + "/MEMO/0/", "link.001");
  ASSERT_EQ(symlink((outside_ + "/secret.txt").c_str(), (root_ + "/MEMO/0/link.001").c_str()), 0);
  add(2103, root_ + "/MEMO/0/", "../../../outside/secret.txt");
  add(2104, root_ + "/MEMO/0/", "notyet.001");
  char buf[140];
  for (int op : {kOamPathGiven, kOamPathNew}) {
    EXPECT_EQ(EngCallOam(op, 2101, 1, buf, "QLCrePro", 0), -1) << op;
    EXPECT_EQ(EngGetLastError(), kEngNoAccess) << op;
    EXPECT_EQ(EngCallOam(op, 2102, 1, buf, "QLCrePro", 0), -1) << op;
    EXPECT_EQ(EngGetLastError(), kEngNoAccess) << op;
    EXPECT_EQ(EngCallOam(op, 2103, 1, buf, "QLCrePro", 0), -1) << op;
    EXPECT_EQ(EngGetLastError(), kEngNoAccess) << op;
    ASSERT_EQ(EngCallOam(op, 2104, 1, buf, "QLCrePro", 0), 0) << op << " " << EngGetLastError();
    EXPECT_EQ(std::string(buf), root_ + "/MEMO/0/");
  }
  EXPECT_EQ(ReadFile(outside_ + "/secret.txt"), "not the dataset's");
}

TEST_F(OamTest, CompletionOfANewDocumentIndexesWhatTheProgramWrote) {
  AddCodes("REPORT", "Y", "WP", "Y");
  AddCodes("MEMO", "N", "XL", "Y");
  AddDocument(3001, "REPORT", "quarterly", nullptr);
  AddDocument(3002, "MEMO", "unindexed", nullptr);
  char buf[140];
  ASSERT_EQ(EngCallOam(kOamPathNew, 3001, 1, buf, "QLCrePro", 0), 0);
  // Nothing written yet: the completion says so.
  EXPECT_EQ(EngCallOam(kOamCompleteNew, 3001, 1, nullptr, "QLCrePro", 0), -1);
  EXPECT_EQ(EngGetLastError(), kEngFileMissing);
  unsigned char p[layout::profile::kSize];
  ASSERT_TRUE(ReadProfileRec(3001, p));
  WriteFile(std::string(buf) + File(p), "merged result about zeppelins");
  ASSERT_EQ(EngCallOam(kOamCompleteNew, 3001, 1, nullptr, "QLCrePro", 0), 0)
      << EngGetLastError();
  ASSERT_TRUE(ReadProfileRec(3001, p));
  EXPECT_NE(layout::GetU32(p, layout::profile::kIndexQueueDate), 0u);
  int count = 0;
  uint32_t* hits = nullptr;
  ASSERT_EQ(EngSearch(0, &count, 16300, &hits, "(zeppelins)"), 0);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(hits[0], 3001u);
  EngFreeSearch(&hits);

  // A type not marked for indexing: the file is taken, nothing indexed.
  ASSERT_TRUE(ReadProfileRec(3002, p));
  WriteFile(Location(p) + File(p), "zeppelins again");
  ASSERT_EQ(EngCallOam(kOamCompleteNew, 3002, 1, nullptr, nullptr, 0), 0);
  ASSERT_TRUE(ReadProfileRec(3002, p));
  EXPECT_EQ(layout::GetU32(p, layout::profile::kIndexQueueDate), 0u);

  // Completion of a given document re-reads the file of an indexed one.
  ASSERT_TRUE(ReadProfileRec(3001, p));
  WriteFile(Location(p) + File(p), "now about airships");
  ASSERT_EQ(EngCallOam(kOamCompleteGiven, 3001, 1, nullptr, nullptr, 0), 0);
  ASSERT_EQ(EngSearch(0, &count, 16300, &hits, "(zeppelins)"), 0);
  EXPECT_EQ(count, 0);  // 3002 was never indexed, 3001 no longer says it
  EXPECT_EQ(hits, nullptr);
  ASSERT_EQ(EngSearch(0, &count, 16300, &hits, "(airships)"), 0);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(hits[0], 3001u);
  EngFreeSearch(&hits);
}

// The place that path request 1 gave out waits for its file: until the
// program has written it and completion 3 took it, the check does not count
// the document's file as missing; once taken, a file that goes is missing.
// The record belongs to the request's write group.
TEST_F(OamTest, ANewDocumentsFileIsAwaitedUntilItsCompletion) {
  AddCodes("REPORT", "N", "WP", "N");
  AddDocument(3101, "REPORT", "awaited", nullptr);
  AddDocument(3102, "REPORT", "never asked for", nullptr);
  AddDocument(3103, "REPORT", "asked for, undone", nullptr);
  ASSERT_EQ(EngCommit(), 0);
  std::vector<std::string> problems;
  auto report = [](void* ctx, const char* text) {
    static_cast<std::vector<std::string>*>(ctx)->push_back(text);
  };
  auto check = [&]() {
    problems.clear();
    EXPECT_GE(EngCheckStorage(report, &problems), 0);
    std::string all;
    for (const std::string& t : problems) all += t.substr(0, t.find(':')) + "\n";
    return all;
  };
  EXPECT_EQ(check(), "Document 3101\nDocument 3102\nDocument 3103\n");

  char buf[140];
  ASSERT_EQ(EngBeginBatch(), 0);
  ASSERT_EQ(EngCallOam(kOamPathNew, 3103, 1, buf, "QLCrePro", 0), 0);
  ASSERT_EQ(EngEndBatch(0), 0);  // its record goes with the undone writes
  ASSERT_EQ(EngCallOam(kOamPathNew, 3101, 1, buf, "QLCrePro", 0), 0);
  ASSERT_EQ(EngCommit(), 0);
  EXPECT_EQ(check(), "Document 3102\nDocument 3103\n");

  unsigned char p[layout::profile::kSize];
  ASSERT_TRUE(ReadProfileRec(3101, p));
  WriteFile(std::string(buf) + File(p), "written");
  ASSERT_EQ(EngCallOam(kOamCompleteNew, 3101, 1, nullptr, "QLCrePro", 0), 0);
  EXPECT_EQ(check(), "Document 3102\nDocument 3103\n");
  ASSERT_EQ(unlink((Location(p) + File(p)).c_str()), 0);
  EXPECT_EQ(check(), "Document 3101\nDocument 3102\nDocument 3103\n");

  // An awaited version stays awaited when a newer one comes on top of it.
  AddDocument(3104, "REPORT", "two versions, neither written", nullptr, "WP", 2);
  AddVersion(3104, 1, "00003104.001");
  AddVersion(3104, 2, "00003104.002");
  ASSERT_EQ(EngCallOam(kOamPathNew, 3104, 1, buf, "QLCrePro", 0), 0);
  ASSERT_EQ(EngCallOam(kOamPathNew, 3104, 2, buf, "QLCrePro", 0), 0);
  ASSERT_EQ(EngCommit(), 0);
  EXPECT_EQ(check(), "Document 3101\nDocument 3102\nDocument 3103\n");
}

TEST_F(OamTest, InjectedFaultsAndUnknownOperations) {
  InjectFault("EngCallOam:1:-1:-107,EngCallOam.9:1:-1:-20");
  OamPathPair p{root_.c_str(), nullptr};
  EXPECT_EQ(EngCallOam(kOamMakeDir, 0, 0, &p, nullptr, 1), -1);
  EXPECT_EQ(EngGetLastError(), kEngIoError);
  EXPECT_EQ(EngCallOam(kOamMakeDir, 0, 0, &p, nullptr, 1), -1);
  EXPECT_EQ(EngGetLastError(), -20);
  EXPECT_EQ(EngCallOam(kOamMakeDir, 0, 0, &p, nullptr, 1), 0);
  EXPECT_EQ(EngCallOam(42, 0, 0, &p, nullptr, 1), -1);
  EXPECT_EQ(EngGetLastError(), kEngInvalidParam);
}

}  // namespace
