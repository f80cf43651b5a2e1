// UpdPro against a real dataset: moves of documents with several versions,
// and every failure path driven by an injected engine fault.
#include <gtest/gtest.h>

#include <cstring>

#include "lib/docfiles/docfiles.h"
#include "lib/docfiles/fixture_test.h"
#include "qlwin/layout/profile.h"
#include "qlwin/qlwin.h"
#include "qlwin/qlwin_admin.h"
#include "lib/report/report.h"

namespace lp = layout::profile;

namespace {

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  size_t at = s.find(from);
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

// The dataset before a move, to compare with after it.
struct Snapshot {
  ProfileRecord profile;
  std::map<int, std::string> versions;
  std::set<std::string> files;
};

class UpdProTest : public DocfilesTest {
 protected:
  Snapshot Take(DocNumber doc) { return {Read(doc), Versions(doc), StorageFiles()}; }

  // The document is whole in its old place: profile and version records as
  // before, the same files, no copy or temporary file anywhere.
  void ExpectOld(const Snapshot& before, DocNumber doc) {
    ProfileRecord now = Read(doc);
    EXPECT_EQ(std::memcmp(now.bytes, before.profile.bytes, sizeof now.bytes), 0)
        << "profile changed";
    EXPECT_EQ(Versions(doc), before.versions);
    EXPECT_EQ(StorageFiles(), before.files);
    ExpectConsistent();
  }

  // Every file the records name exists and no other file is in storage.
  void ExpectConsistent() {
    EXPECT_EQ(TempFiles(), std::vector<std::string>{});
    EXPECT_EQ(ReferencedFiles(), StorageFiles());
    EXPECT_EQ(IntegrityProblems(), 0);
  }

  // UpdPro of the stored profile with one text field set to value, with the
  // fault (or none) armed for that call only.
  int ChangeField(DocNumber doc, layout::Field field, const char* value, const char* fault) {
    ProfileRecord old = Read(doc);
    ProfileRecord changed = old;
    layout::PutText(changed.bytes, field, value);
    Fault(fault);
    int rc = UpdPro(old, changed, 0, err_);
    Fault(nullptr);
    return rc;
  }

  // UpdPro of a type change MEMO -> LETTER.
  int ChangeType(DocNumber doc, const char* fault, const char* type = "LETTER") {
    return ChangeField(doc, lp::kType, type, fault);
  }
};

TEST_F(UpdProTest, TypeChangeMovesTheDocumentAndAllFiveVersionFiles) {
  ProfileRecord p = StoreDoc("MEMO", 5);
  DocNumber doc = ProfileDocNumber(p);
  Snapshot before = Take(doc);
  ASSERT_EQ(before.files.size(), 5u);
  ASSERT_EQ(ChangeType(doc, nullptr), kDone) << Messages();

  ProfileRecord now = Read(doc);
  EXPECT_EQ(Text(now, lp::kType.offset), "LETTER");
  EXPECT_NE(Text(now, lp::kLocation.offset).find("/LETTER/0/"), std::string::npos);
  std::set<std::string> moved;
  for (const std::string& f : before.files) moved.insert(Replace(f, "MEMO/", "LETTER/"));
  EXPECT_EQ(StorageFiles(), moved);
  EXPECT_EQ(Versions(doc), before.versions);  // names stay; the directory moved
  EXPECT_EQ(Messages(), "");
  ExpectConsistent();
}

TEST_F(UpdProTest, VersionNumberOneMovesOnlyTheDocumentFile) {
  ProfileRecord p = StoreDoc("MEMO", 1);
  DocNumber doc = ProfileDocNumber(p);
  Snapshot before = Take(doc);
  ASSERT_EQ(ChangeType(doc, nullptr), kDone) << Messages();
  std::set<std::string> expected{Replace(*before.files.begin(), "MEMO/", "LETTER/")};
  EXPECT_EQ(StorageFiles(), expected);
  EXPECT_EQ(Versions(doc), before.versions);
  ExpectConsistent();
}

// An Archived document whose file is still in storage moves with its
// rebuilt path, like an Internal one; without a stored file only the
// profile is written.
TEST_F(UpdProTest, ArchivedDocumentMovesItsFilesWhenTheyAreInStorage) {
  ProfileRecord p = StoreDoc("MEMO", 2);
  DocNumber doc = ProfileDocNumber(p);
  ProfileRecord asRead = Read(doc);
  ProfileRecord archived = asRead;
  layout::PutText(archived.bytes, lp::kStatus, "A");
  ASSERT_EQ(QL_update(kTabProfile, asRead.bytes, archived.bytes), kEngOk);
  Snapshot before = Take(doc);
  ASSERT_EQ(ChangeType(doc, nullptr), kDone) << Messages();
  ProfileRecord now = Read(doc);
  EXPECT_NE(Text(now, lp::kLocation.offset).find("/LETTER/0/"), std::string::npos);
  std::set<std::string> moved;
  for (const std::string& f : before.files) moved.insert(Replace(f, "MEMO/", "LETTER/"));
  EXPECT_EQ(StorageFiles(), moved);
  EXPECT_EQ(Versions(doc), before.versions);
  ExpectConsistent();
}

TEST_F(UpdProTest, ArchivedDocumentWithoutAStoredFileOnlyGetsItsPathRebuilt) {
  ProfileRecord p = Blank("MEMO", "WORD");
  layout::PutText(p.bytes, lp::kStatus, "A");
  ASSERT_EQ(InsPro(p, nullptr, nullptr, 0, err_), kDone) << Messages();
  DocNumber doc = ProfileDocNumber(p);
  ASSERT_EQ(ChangeType(doc, nullptr), kDone) << Messages();
  EXPECT_NE(Text(Read(doc), lp::kLocation.offset).find("/LETTER/0/"), std::string::npos);
  EXPECT_EQ(Messages(), "");
}

// An Internal document that has no stored file yet (added without a source)
// is a valid document: its path is rebuilt, nothing is copied.
TEST_F(UpdProTest, InternalDocumentWithoutAStoredFileOnlyGetsItsPathRebuilt) {
  ProfileRecord p = Blank("MEMO", "WORD");
  ASSERT_EQ(InsPro(p, nullptr, nullptr, 0, err_), kDone) << Messages();
  DocNumber doc = ProfileDocNumber(p);
  ASSERT_EQ(ChangeType(doc, "EngCallOam.22:1+:-1:-107"), kDone) << Messages();
  EXPECT_NE(Text(Read(doc), lp::kLocation.offset).find("/LETTER/0/"), std::string::npos);
  EXPECT_EQ(StorageFiles(), std::set<std::string>{});
  EXPECT_EQ(Messages(), "");
}

// Group commits: the old files stay until the commit of the profile that
// no longer names them, and a rollback of that group keeps them.
TEST_F(UpdProTest, OldFilesGoOnlyWithTheCommitOfTheMove) {
  ProfileRecord p = StoreDoc("MEMO", 2);
  DocNumber doc = ProfileDocNumber(p);
  ASSERT_EQ(EngSetSetting("commit", "group"), 0);
  ASSERT_EQ(EngSetSetting("group_ms", "3600000"), 0);
  Snapshot before = Take(doc);
  ASSERT_EQ(ChangeType(doc, nullptr), kDone) << Messages();
  std::set<std::string> both = before.files;
  for (const std::string& f : before.files) both.insert(Replace(f, "MEMO/", "LETTER/"));
  EXPECT_EQ(StorageFiles(), both) << "old files removed ahead of the commit";
  ASSERT_EQ(EngCommit(), kEngOk);
  std::set<std::string> moved;
  for (const std::string& f : before.files) moved.insert(Replace(f, "MEMO/", "LETTER/"));
  EXPECT_EQ(StorageFiles(), moved);
  ExpectConsistent();
  // Moved back, but the group is undone: the profile names LETTER/ again
  // and every file it names is there; the copies are strays.
  ASSERT_EQ(ChangeType(doc, nullptr, "MEMO"), kDone) << Messages();
  Fault("CommitGroup:1:-1:-107");
  EXPECT_EQ(EngCommit(), kEngError);
  Fault(nullptr);
  EXPECT_NE(Text(Read(doc), lp::kLocation.offset).find("/LETTER/0/"), std::string::npos);
  EXPECT_EQ(StorageFiles(), both);
}

TEST_F(UpdProTest, ExternalDocumentOnlyGetsItsProfileWritten) {
  ProfileRecord p = Blank("MEMO", "WORD");
  layout::PutText(p.bytes, lp::kStatus, "E");
  layout::PutText(p.bytes, lp::kLocation, "//server/share/");
  layout::PutText(p.bytes, lp::kFile, "outside.doc");
  ASSERT_EQ(InsPro(p, nullptr, nullptr, 0, err_), kDone) << Messages();
  DocNumber doc = ProfileDocNumber(p);
  Snapshot before = Take(doc);
  ASSERT_EQ(ChangeType(doc, "EngBuildDocPath:1+:-1:-7,EngCallOam:1+:-1:-7"), kDone)
      << Messages();
  ProfileRecord now = Read(doc);
  EXPECT_EQ(Text(now, lp::kType.offset), "LETTER");
  EXPECT_EQ(Text(now, lp::kLocation.offset), "//server/share/");
  EXPECT_EQ(Text(now, lp::kFile.offset), "outside.doc");
  EXPECT_EQ(StorageFiles(), before.files);
  EXPECT_EQ(Messages(), "");
}

TEST_F(UpdProTest, UnchangedPathWritesTheProfileWithoutTouchingFiles) {
  ProfileRecord p = StoreDoc("MEMO", 3);
  DocNumber doc = ProfileDocNumber(p);
  Snapshot before = Take(doc);
  ProfileRecord changed = before.profile;
  layout::PutText(changed.bytes, lp::kName, "renamed title");
  Fault("EngCallOam:1+:-1:-7");  // no file request may be made
  ASSERT_EQ(UpdPro(before.profile, changed, 0, err_), kDone) << Messages();
  Fault(nullptr);
  EXPECT_EQ(Text(Read(doc), lp::kName.offset), "renamed title");
  EXPECT_EQ(StorageFiles(), before.files);
  EXPECT_EQ(Versions(doc), before.versions);
}

TEST_F(UpdProTest, FileAlreadyInTheNewPlaceStopsBeforeAnythingChanges) {
  ProfileRecord p = StoreDoc("MEMO", 3);
  DocNumber doc = ProfileDocNumber(p);
  // Someone else's file where the document would go.
  ProfileRecord target = Read(doc);
  layout::PutText(target.bytes, lp::kType, "LETTER");
  ASSERT_EQ(EngBuildDocPath(target.bytes), 0);
  const char* loc = layout::FieldPtr(target.bytes, lp::kLocation);
  const char* file = layout::FieldPtr(target.bytes, lp::kFile);
  ASSERT_EQ(OamMakeDir(doc, 3, loc, err_), kDone);
  SourceFile("squatter", "not ours");
  ASSERT_EQ(OamCopy(0, 0, (dir_ + "/src/").c_str(), "squatter", loc, file, kOamCopyIn, err_),
            kDone);
  Snapshot before = Take(doc);

  EXPECT_EQ(ChangeType(doc, nullptr), kFailed);
  ProfileRecord now = Read(doc);
  EXPECT_EQ(std::memcmp(now.bytes, before.profile.bytes, sizeof now.bytes), 0);
  EXPECT_EQ(StorageFiles(), before.files);
  EXPECT_EQ(Versions(doc), before.versions);
  std::string expected = std::string("Error: File (") + loc + file +
                         ") already exists in new location.\n     Document " +
                         std::to_string(doc) + " not moved!\n";
  EXPECT_EQ(Messages(), expected);
}

// One row per engine call of a type change that can fail: the injected
// fault, UpdPro's result, whether the document must end in its new place,
// and a message the failure must have produced.
struct MoveFault {
  const char* fault;
  int result;
  bool moved;
  const char* message;
};
void PrintTo(const MoveFault& c, std::ostream* os) { *os << c.fault; }

class UpdProFaultTest : public UpdProTest, public ::testing::WithParamInterface<MoveFault> {};

TEST_P(UpdProFaultTest, FiveVersionTypeChange) {
  const MoveFault& c = GetParam();
  ProfileRecord p = StoreDoc("MEMO", 5);
  DocNumber doc = ProfileDocNumber(p);
  Snapshot before = Take(doc);

  EXPECT_EQ(ChangeType(doc, c.fault), c.result) << Messages();
  EXPECT_NE(Messages().find(c.message), std::string::npos) << Messages();
  if (!c.moved) {
    ExpectOld(before, doc);
    return;
  }
  EXPECT_EQ(Text(Read(doc), lp::kType.offset), "LETTER");
  EXPECT_EQ(Versions(doc), before.versions);
  std::set<std::string> moved;
  for (const std::string& f : before.files) moved.insert(Replace(f, "MEMO/", "LETTER/"));
  EXPECT_EQ(StorageFiles(), moved);
  ExpectConsistent();
}

// Calls of a five-version type change, in order: EngBuildDocPath; OAM 9
// (directory), 7 (is the old file there?), 22 #1 (document file); the version
// walk (EngGetEqual, EngGetNext) with OAM 22 #2-#5 for versions 1-4 and
// QL_update #1 renaming version 5's record; QL_update #2 the profile;
// UpdIndex (QL_update #3, EngIndexText); OAM 6 deleting the old files.
INSTANTIATE_TEST_SUITE_P(
    Table, UpdProFaultTest,
    ::testing::Values(
        MoveFault{"EngBuildDocPath:1:-1:-22", kFailed, false,
                  "Unable to build new path for document "},
        MoveFault{"EngCallOam.9:1:-1:-107", kFailed, false, " not updated."},
        MoveFault{"EngCallOam.7:1:-1:-107", kDone, true,
                  "Error Getting File information using OAM."},
        MoveFault{"EngCallOam.22:1:-1:-107", kFailed, false, "Error: Unable to move file "},
        MoveFault{"EngCallOam.22:2:-1:-107", kFailed, false, "Error copying version file "},
        MoveFault{"EngCallOam.22:4:-1:-107", kFailed, false, "Error copying version file "},
        MoveFault{"EngCallOam.22:5:-1:-107", kFailed, false, "Error copying version file "},
        MoveFault{"EngGetNext:3:-1:-107", kFailed, false,
                  "Error reading version records for profile "},
        // A failed first read of the walk is no "no versions": the walk
        // would skip version 1 and leave the moved profile without its file.
        MoveFault{"EngGetEqual:1:-1:-5", kFailed, false,
                  "Error reading version records for profile "},
        MoveFault{"QL_update:1:-1:-110", kFailed, false,
                  "Error changing file name in last version record of doc: "},
        MoveFault{"QL_update:2:-1:-110", kFailed, false, "Error trying to update document "},
        MoveFault{"QL_update:3:-1:-110", kDone, true, ""},
        MoveFault{"EngIndexText:1:-1:-7", kDone, true, "Error indexing text for document "}));

TEST_F(UpdProTest, ThirdOfFiveVersionCopiesFailingLeavesNothingInTheNewPlace) {
  ProfileRecord p = StoreDoc("MEMO", 5);
  DocNumber doc = ProfileDocNumber(p);
  Snapshot before = Take(doc);
  ASSERT_EQ(ChangeType(doc, "EngCallOam.22:4:-1:-107"), kFailed);
  for (const std::string& f : StorageFiles()) EXPECT_EQ(f.find("LETTER/"), std::string::npos) << f;
  ExpectOld(before, doc);
  std::string m = Messages();
  EXPECT_NE(m.find("Error calling the Copy OAM.\n     Source file: "), std::string::npos) << m;
  EXPECT_NE(m.find(" not updated.\n"), std::string::npos) << m;
}

TEST_F(UpdProTest, FailedDeleteOfAnOldFileAfterTheWriteLeavesOnlyThatFileBehind) {
  ProfileRecord p = StoreDoc("MEMO", 2);
  DocNumber doc = ProfileDocNumber(p);
  Snapshot before = Take(doc);
  std::string oldDoc =
      StoredPath(layout::FieldPtr(before.profile.bytes, lp::kLocation),
                 layout::FieldPtr(before.profile.bytes, lp::kFile));
  ASSERT_EQ(ChangeType(doc, "EngCallOam.6:1:-1:-107"), kDone);
  EXPECT_NE(Messages().find("using OAM."), std::string::npos) << Messages();
  std::set<std::string> expected{oldDoc};
  for (const std::string& f : before.files) expected.insert(Replace(f, "MEMO/", "LETTER/"));
  EXPECT_EQ(StorageFiles(), expected);
}

// File-only changes: the Location rule does not use the author, the File
// rule does.
class UpdProFileTest : public UpdProTest {
 protected:
  void SetUp() override {
    UpdProTest::SetUp();
    ASSERT_EQ(EngSetSetting("file_rule", "{author}{docnum:04}.{version:03}"), 0);
  }
  int ChangeAuthor(DocNumber doc, const char* fault) {
    return ChangeField(doc, lp::kAuthor, "BOB", fault);
  }
};

TEST_F(UpdProFileTest, FileOnlyChangeRenamesTheCurrentVersionRecord) {
  ProfileRecord p = StoreDoc("MEMO", 3);
  DocNumber doc = ProfileDocNumber(p);
  Snapshot before = Take(doc);
  ASSERT_EQ(ChangeAuthor(doc, nullptr), kDone) << Messages();
  std::string newFile = "BOB" + std::string(4 - std::to_string(doc).size(), '0') +
                        std::to_string(doc) + ".003";
  EXPECT_EQ(Text(Read(doc), lp::kFile.offset), newFile);
  std::map<int, std::string> versions = before.versions;
  versions[3] = newFile;
  EXPECT_EQ(Versions(doc), versions);
  ExpectConsistent();
}

struct FileFault {
  const char* fault;
  const char* message;
};
void PrintTo(const FileFault& c, std::ostream* os) { *os << c.fault; }
class UpdProFileFaultTest : public UpdProFileTest,
                            public ::testing::WithParamInterface<FileFault> {};

TEST_P(UpdProFileFaultTest, FileOnlyChangeRollsBack) {
  ProfileRecord p = StoreDoc("MEMO", 3);
  DocNumber doc = ProfileDocNumber(p);
  Snapshot before = Take(doc);
  EXPECT_EQ(ChangeAuthor(doc, GetParam().fault), kFailed);
  EXPECT_NE(Messages().find(GetParam().message), std::string::npos) << Messages();
  ExpectOld(before, doc);
}

// QL_update #1 renames the version record, #2 writes the profile: a failure
// of the profile write must put the old name back into the version record.
INSTANTIATE_TEST_SUITE_P(
    Table, UpdProFileFaultTest,
    ::testing::Values(
        FileFault{"EngCallOam.22:1:-1:-107", "Error: Unable to move file "},
        FileFault{"QL_update:1:-1:-110", "Error changing file name in last version record"},
        FileFault{"QL_update:2:-1:-110", "Error trying to update document "},
        FileFault{"EngGetEqual:1:-1:-101",
                  "Can't find version record for current version.  (Doc: "}));

TEST_F(UpdProTest, ShowMovesOptionNamesTheMovedFileOnTheStatusLine) {
  // Only that the option does not disturb the move; the status line itself
  // is the console's.
  ProfileRecord p = StoreDoc("MEMO", 2);
  DocNumber doc = ProfileDocNumber(p);
  ProfileRecord old = Read(doc);
  ProfileRecord changed = old;
  layout::PutText(changed.bytes, lp::kType, "LETTER");
  EXPECT_EQ(UpdPro(old, changed, kUpdProShowMoves, err_), kDone) << Messages();
  ExpectConsistent();
}

TEST_F(UpdProTest, TypeChangeReevaluatesIndexing) {
  ProfileRecord p = StoreDoc("MEMO", 1);
  DocNumber doc = ProfileDocNumber(p);
  ASSERT_NE(layout::GetU32(Read(doc).bytes, lp::kIndexQueueDate), 0u);
  ASSERT_EQ(ChangeType(doc, nullptr, "NOIDX"), kDone) << Messages();
  EXPECT_EQ(layout::GetU32(Read(doc).bytes, lp::kIndexQueueDate), 0u);
}

}  // namespace
