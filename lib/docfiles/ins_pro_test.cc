// InitPro and InsPro against a real dataset, including every failure path
// driven by an injected engine fault.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "lib/docfiles/docfiles.h"
#include "lib/docfiles/fixture_test.h"
#include "lib/engine/dataset.h"
#include "qlwin/layout/profile.h"
#include "qlwin/qlwin.h"
#include "lib/profile/dates.h"
#include "lib/report/report.h"
#include "lib/testing/scratch.h"

namespace lp = layout::profile;
namespace fsys = std::filesystem;

namespace {

// Reads in binary mode so contents compare byte for byte. A file that cannot be opened gives an
// empty string, so comparing with non-empty content also catches a missing file.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A failed read is recorded without ending the test. The buffer starts zeroed, so the result is
// then still a proper string, empty if the engine wrote nothing.
std::string Comment(DocNumber doc) {
  char buf[3000] = {};
  EXPECT_EQ(EngGetComment(doc, buf, 0, sizeof buf), 0);
  return buf;
}

using InitProTest = DocfilesTest;

TEST_F(InitProTest, KnownCreatorGetsTheScreenDefaultsAndTheStampedFields) {
  ProfileRecord p;
  // Garbage in every byte makes a field that InitPro leaves untouched show up, because neither an
  // empty text nor a zero number can then come about by chance.
  std::memset(p.bytes, 0xEE, sizeof p.bytes);
  // The creator goes in as lower case so that the check for ALICE below proves the normalising and
  // not a plain copy.
  ASSERT_EQ(InitPro(p, nullptr, "alice", 0, err_), kDone) << Messages();
  EXPECT_EQ(Text(p, lp::kType.offset), "MEMO");        // from the screen's default profile
  EXPECT_EQ(Text(p, lp::kName.offset), "Default name");
  EXPECT_EQ(Text(p, lp::kCreator.offset), "ALICE");    // normalised
  EXPECT_EQ(Text(p, lp::kSecurity.offset), "PUBLIC");  // string 3647 over the default's
  EXPECT_EQ(Text(p, lp::kInUse.offset), "N");
  EXPECT_EQ(Text(p, lp::kStatus.offset), "I");
  EXPECT_EQ(Text(p, lp::kReservedLetter.offset), "N");
  EXPECT_EQ(Text(p, lp::kEnvironment.offset), "WIN");
  EXPECT_EQ(Text(p, lp::kHomeDS.offset), "HOMEDS");
  EXPECT_EQ(layout::GetU32(p.bytes, lp::kDateCreated), TodayDate());
  EXPECT_EQ(layout::GetU16(p.bytes, lp::kVersionNumber), 1);
  DocNumber doc = ProfileDocNumber(p);
  EXPECT_NE(doc, 0u);
  // A document that starts in this dataset is its own home document, so both numbers must come
  // from the same draw.
  EXPECT_EQ(layout::GetU32(p.bytes, lp::kHomeDocNumber), doc);
  EXPECT_EQ(Messages(), "");
}

TEST_F(InitProTest, NoNumberFlagLeavesTheNumberForInsPro) {
  ProfileRecord p;
  ASSERT_EQ(InitPro(p, nullptr, "ALICE", kInitProNoDocNumber, err_), kDone);
  EXPECT_EQ(ProfileDocNumber(p), 0u);
  EXPECT_EQ(layout::GetU32(p.bytes, lp::kHomeDocNumber), 0u);
  // The number field is still 0, which makes InsPro draw one. It writes the number back into p, so
  // the checks below can read p instead of the stored record.
  ASSERT_EQ(InsPro(p, nullptr, nullptr, 0, err_), kDone) << Messages();
  EXPECT_NE(ProfileDocNumber(p), 0u);
  EXPECT_EQ(layout::GetU32(p.bytes, lp::kHomeDocNumber), ProfileDocNumber(p));
}

TEST_F(InitProTest, UnknownCreatorStillGetsAStampedProfileAndWarning) {
  ProfileRecord p;
  // With this fill, the empty type expected below can only come from clearing the profile, since
  // leftover 0xEE bytes would read as text.
  std::memset(p.bytes, 0xEE, sizeof p.bytes);
  ASSERT_EQ(InitPro(p, nullptr, "ZED", 0, err_), kWarning);
  EXPECT_EQ(Text(p, lp::kType.offset), "");  // no screen defaults
  EXPECT_EQ(Text(p, lp::kCreator.offset), "ZED");
  EXPECT_EQ(layout::GetU32(p.bytes, lp::kDateCreated), TodayDate());
  EXPECT_EQ(Text(p, lp::kSecurity.offset), "PUBLIC");
  EXPECT_EQ(Text(p, lp::kStatus.offset), "I");
  EXPECT_EQ(Text(p, lp::kHomeDS.offset), "HOMEDS");
  EXPECT_EQ(layout::GetU16(p.bytes, lp::kVersionNumber), 1);
  // The warning does not cut the work short: a number is drawn for an unknown creator too, and the
  // profile could go on to InsPro.
  EXPECT_NE(ProfileDocNumber(p), 0u);
  std::string m = Messages();
  EXPECT_NE(m.find("User code (ZED) is not valid.\n"), std::string::npos) << m;
  EXPECT_NE(m.find("Creator user (ZED) was invalid.  Could not initialize profile.\n"),
            std::string::npos)
      << m;
  EXPECT_NE(m.find("Could not find user ZED."), std::string::npos) << m;
}

// Here the lookup gets as far as the screen definition and fails there. The outcome matches that
// of an unknown creator: result 100, with the creator still stamped.
TEST_F(InitProTest, MissingScreenDefinitionGivesWarning) {
  ProfileRecord p;
  ASSERT_EQ(InitPro(p, nullptr, "NOSCREEN", 0, err_), kWarning);
  EXPECT_NE(Messages().find("Could not find the screen definition MISSING."), std::string::npos)
      << Messages();
  EXPECT_EQ(Text(p, lp::kCreator.offset), "NOSCREEN");
}

TEST_F(InitProTest, NoNewNumberFails) {
  ProfileRecord p;
  // A fault names the engine call, which of its calls fails, the return code and the detail code.
  // The last two come back in the message as (-1, -7).
  Fault("EngNewDocNumber:1:-1:-7");
  ASSERT_EQ(InitPro(p, nullptr, "ALICE", 0, err_), kFailed);
  Fault(nullptr);
  EXPECT_EQ(ProfileDocNumber(p), 0u);
  EXPECT_NE(Messages().find("Error getting new document number.\n  Error: (-1, -7) "),
            std::string::npos)
      << Messages();
}

using InsProTest = DocfilesTest;

TEST_F(InsProTest, CopiesTheFileInsertsAndQueuesIndexing) {
  std::string src = SourceFile("letter.txt", "dear reader\n");
  ProfileRecord p = Blank("MEMO", "WORD");
  ASSERT_EQ(InsPro(p, src.c_str(), nullptr, 0, err_), kDone) << Messages();
  DocNumber doc = ProfileDocNumber(p);
  ASSERT_TRUE(Exists(doc));
  ProfileRecord stored = Read(doc);
  // The caller's copy must equal the record byte for byte, including what InsPro sets after the
  // insert, such as the index queue date checked next. A field written to only one of the two
  // would fail here.
  EXPECT_EQ(std::memcmp(stored.bytes, p.bytes, sizeof p.bytes), 0);
  EXPECT_EQ(layout::GetU32(stored.bytes, lp::kIndexQueueDate), TodayDate());
  EXPECT_EQ(Text(stored, lp::kHomeDS.offset), "HOMEDS");
  EXPECT_EQ(layout::GetU32(stored.bytes, lp::kHomeDocNumber), doc);
  EXPECT_EQ(Text(stored, lp::kCommentFlag.offset), "N");
  std::string path = StoredPath(layout::FieldPtr(p.bytes, lp::kLocation),
                                layout::FieldPtr(p.bytes, lp::kFile));
  // Comparing the whole set, and not just looking for the path, also fails when any additional
  // file is left in storage.
  EXPECT_EQ(StorageFiles(), std::set<std::string>{path});
  EXPECT_EQ(Slurp(storage_ + "/" + path), "dear reader\n");
  EXPECT_TRUE(fsys::exists(src));  // original kept without 0x02
  EXPECT_EQ(IntegrityProblems(), 0);
}

TEST_F(InsProTest, DeleteFlagRemovesTheOriginalAfterTheInsert) {
  std::string src = SourceFile("gone.txt", "x");
  ProfileRecord p = Blank("MEMO", "WORD");
  ASSERT_EQ(InsPro(p, src.c_str(), nullptr, kInsProDeleteSource, err_), kDone) << Messages();
  EXPECT_FALSE(fsys::exists(src));
  EXPECT_EQ(StorageFiles().size(), 1u);
}

TEST_F(InsProTest, WithoutSourceBuildsThePathAndCreatesTheDirectoryOnly) {
  ProfileRecord p = Blank("MEMO", "WORD");
  // An empty source means there is no file, so the delete flag has nothing to act on and must not
  // turn the result into a failure.
  ASSERT_EQ(InsPro(p, "", nullptr, kInsProDeleteSource, err_), kDone) << Messages();
  DocNumber doc = ProfileDocNumber(p);
  std::string location = Text(p, lp::kLocation.offset);
  EXPECT_NE(location.find("/MEMO/0/"), std::string::npos);
  EXPECT_FALSE(Text(p, lp::kFile.offset).empty());
  EXPECT_TRUE(fsys::is_directory(location));
  EXPECT_EQ(StorageFiles(), std::set<std::string>{});
  EXPECT_EQ(layout::GetU32(Read(doc).bytes, lp::kIndexQueueDate), 0u);  // not indexed
}

TEST_F(InsProTest, ExternalDocumentKeepsItsPathAndGetsNoFile) {
  std::string src = SourceFile("ext.txt", "x");
  ProfileRecord p = Blank("MEMO", "WORD");
  layout::PutText(p.bytes, lp::kStatus, "E");
  layout::PutText(p.bytes, lp::kLocation, "//server/share/");
  layout::PutText(p.bytes, lp::kFile, "ext.txt");
  // Building a path or calling the OAM would now turn the result into 200. A failed indexing call
  // would not, as the fault table below expects kDone for it, so the queue date of 0 is what shows
  // that nothing was queued.
  Fault("EngBuildDocPath:1+:-1:-7,EngCallOam:1+:-1:-7,EngIndexText:1+:-1:-7");
  ASSERT_EQ(InsPro(p, src.c_str(), nullptr, kInsProDeleteSource, err_), kDone) << Messages();
  // The faults are lifted before the record is read back, so that the checks run against an
  // undisturbed engine.
  Fault(nullptr);
  ProfileRecord stored = Read(ProfileDocNumber(p));
  EXPECT_EQ(Text(stored, lp::kLocation.offset), "//server/share/");
  EXPECT_EQ(Text(stored, lp::kFile.offset), "ext.txt");
  EXPECT_EQ(layout::GetU32(stored.bytes, lp::kIndexQueueDate), 0u);
  EXPECT_TRUE(fsys::exists(src));  // nothing copied, so nothing deleted
  EXPECT_EQ(StorageFiles(), std::set<std::string>{});
}

TEST_F(InsProTest, KeptAndResetFields) {
  // Without flags: version 1, Not In Use; with 0x08 and 0x10 both kept.
  for (unsigned flags : {0u, kInsProKeepVersion | kInsProKeepInUse}) {
    ProfileRecord p = Blank("MEMO", "WORD");
    // Each value set here differs from what InsPro stores without flags (3 against 1, Y against
    // N), so a reset can be told from a field that was right from the start.
    layout::PutU16(p.bytes, lp::kVersionNumber, 3);
    layout::PutText(p.bytes, lp::kInUse, "Y");
    layout::PutU32(p.bytes, lp::kIndexQueueDate, 0x07C60101);
    // The index queue date and the reserved bytes have no keep flag: whatever the caller passes
    // in, they must be stored as zero in both rounds.
    std::memset(p.bytes + lp::kReserved537.offset, 0x55, lp::kReserved537.width);
    ASSERT_EQ(InsPro(p, nullptr, nullptr, flags, err_), kDone) << Messages();
    ProfileRecord s = Read(ProfileDocNumber(p));
    bool keep = flags != 0;
    EXPECT_EQ(layout::GetU16(s.bytes, lp::kVersionNumber), keep ? 3 : 1) << flags;
    EXPECT_EQ(Text(s, lp::kInUse.offset), keep ? "Y" : "N") << flags;
    EXPECT_EQ(layout::GetU32(s.bytes, lp::kIndexQueueDate), 0u);
    for (int i = 0; i < lp::kReserved537.width; ++i)
      EXPECT_EQ(s.bytes[lp::kReserved537.offset + i], 0);
  }
}

TEST_F(InsProTest, DocumentNumberAndHomeNumbers) {
  struct Case {
    DocNumber number;
    const char* homeDS;
    DocNumber home;
    const char* wantDS;
    // When true, the expected home number is taken from the document number found after the
    // insert, because a drawn number is not known in advance.
    bool ownHome;  // HomeDocNumber = DocNumber
  };
  // HomeDocNumber survives only together with a foreign HomeDS. In row 700 the home number 55
  // comes without a dataset name, so it is replaced by 700 and HOMEDS is filled in. Row 701 names
  // OTHER but no number and gets 701, while row 702 has both and keeps 77.
  const Case cases[] = {
      {0, "", 0, "HOMEDS", true},
      {700, "", 55, "HOMEDS", true},
      {701, "OTHER", 0, "OTHER", true},
      {702, "OTHER", 77, "OTHER", false},
  };
  for (const Case& c : cases) {
    ProfileRecord p = Blank("MEMO", "WORD");
    layout::PutU32(p.bytes, lp::kDocNumber, c.number);
    layout::PutText(p.bytes, lp::kHomeDS, c.homeDS);
    layout::PutU32(p.bytes, lp::kHomeDocNumber, c.home);
    ASSERT_EQ(InsPro(p, nullptr, nullptr, 0, err_), kDone) << Messages();
    DocNumber doc = ProfileDocNumber(p);
    // In the first row the number is drawn, so it can only be checked for not being zero. A number
    // the caller supplies must be kept.
    if (c.number != 0) {
      EXPECT_EQ(doc, c.number);
    }
    EXPECT_NE(doc, 0u);
    ProfileRecord s = Read(doc);
    EXPECT_EQ(Text(s, lp::kHomeDS.offset), c.wantDS) << c.number;
    EXPECT_EQ(layout::GetU32(s.bytes, lp::kHomeDocNumber), c.ownHome ? doc : c.home)
        << c.number;
  }
}

TEST_F(InsProTest, KeepPathFlagUsesTheGivenLocationAndFile) {
  std::string src = SourceFile("kept.txt", "kept");
  ProfileRecord p = Blank("MEMO", "WORD");
  // The location is a full path below the storage root, while StorageFiles lists paths relative to
  // that root. That is why the same file is expected below as kept/here/given.name.
  std::string location = storage_ + "/kept/here/";
  layout::PutText(p.bytes, lp::kLocation, location.c_str());
  layout::PutText(p.bytes, lp::kFile, "given.name");
  ASSERT_EQ(InsPro(p, src.c_str(), nullptr, kInsProKeepPath, err_), kDone) << Messages();
  EXPECT_EQ(Text(Read(ProfileDocNumber(p)), lp::kLocation.offset), location);
  EXPECT_EQ(StorageFiles(), std::set<std::string>{"kept/here/given.name"});
}

TEST_F(InsProTest, SourceInStorageIsCopiedAndDeletedThroughTheOam) {
  // Under 0x40 the source is a stored file: copied with operation 22 and,
  // under 0x02, deleted through the OAM, which never takes a file that a
  // profile still names: first's file stays, and the delete says so.
  ProfileRecord first = StoreDoc("MEMO", 1);
  std::string source = Text(first, lp::kLocation.offset) + Text(first, lp::kFile.offset);
  ProfileRecord p = Blank("LETTER", "WORD");
  // The refused deletion of the source does not change the result: the new document is stored, so
  // the call returns kDone and only the message tells that the old file stays.
  ASSERT_EQ(InsPro(p, source.c_str(), nullptr, kInsProSourceInStorage | kInsProDeleteSource,
                   err_),
            kDone)
      << Messages();
  std::string now = StoredPath(layout::FieldPtr(p.bytes, lp::kLocation),
                               layout::FieldPtr(p.bytes, lp::kFile));
  std::string kept = StoredPath(layout::FieldPtr(first.bytes, lp::kLocation),
                                layout::FieldPtr(first.bytes, lp::kFile));
  // Both files must be there, the one that first names and the new copy made for p.
  EXPECT_EQ(StorageFiles(), (std::set<std::string>{kept, now}));
  std::string m = Messages();
  EXPECT_NE(m.find("stays: document " + std::to_string(ProfileDocNumber(first)) + " names it."),
            std::string::npos)
      << m;

  // A stored file that no profile names is deleted once the copy is in.
  ProfileRecord q = Blank("LETTER", "WORD");
  const std::string dir = Text(p, lp::kLocation.offset), file = Text(p, lp::kFile.offset);
  std::string loose = dir + "loose.txt";
  // The final 0 is the direction kCopyBothPaths. The request puts a second copy of p's file beside
  // it, under a name that no profile holds.
  CopyRequest r{dir.c_str(), file.c_str(), dir.c_str(), "loose.txt", 0};
  ASSERT_EQ(EngCallOam(kOamCopyStorage, 0, 0, &r, nullptr, 1), 0) << EngGetLastError();
  ASSERT_EQ(EngCommit(), 0);  // the loose file is no fresh copy any more
  ASSERT_EQ(InsPro(q, loose.c_str(), nullptr, kInsProSourceInStorage | kInsProDeleteSource, err_),
            kDone)
      << Messages();
  std::string third = StoredPath(layout::FieldPtr(q.bytes, lp::kLocation),
                                 layout::FieldPtr(q.bytes, lp::kFile));
  // The absence of loose.txt from this set is the proof that the source was removed, while the
  // files of first and p stay untouched.
  EXPECT_EQ(StorageFiles(), (std::set<std::string>{kept, now, third}));
}

TEST_F(InsProTest, CommentIsLockedWrittenAndReadBack) {
  ProfileRecord p = Blank("MEMO", "WORD");
  // Without the read-back flag InsPro would end after writing the comment. With it, the final
  // profile read has to succeed as well for the result to be kDone.
  ASSERT_EQ(InsPro(p, nullptr, "a first comment", kInsProReadBack, err_), kDone) << Messages();
  EXPECT_EQ(Comment(ProfileDocNumber(p)), "a first comment");
}

TEST_F(InsProTest, EmptyCommentIsNoComment) {
  // Any lock, write or read-back would fail here and turn the result into 100.
  for (const char* comment : {static_cast<const char*>(nullptr), ""}) {
    ProfileRecord p = Blank("MEMO", "WORD");
    Fault("EngGetComment:1+:-1:-16,EngAddComment:1+:-1:-7,EngGetEqual:1+:-1:-107");
    EXPECT_EQ(InsPro(p, nullptr, comment, kInsProReadBack, err_), kDone) << Messages();
    // Comment() calls EngGetComment itself, so it would fail as long as the fault is active.
    Fault(nullptr);
    EXPECT_EQ(Comment(ProfileDocNumber(p)), "");
  }
  EXPECT_EQ(Messages(), "");
}

TEST_F(InsProTest, ExistingFileInStorageIsNeverOverwritten) {
  ProfileRecord first = StoreDoc("MEMO", 1);
  // Storage holds just the file of first at this point, so the first entry of the set is that
  // file. The size check at the end confirms that this still holds after the failed call.
  std::string before = Slurp(storage_ + "/" + *StorageFiles().begin());
  std::string src = SourceFile("intruder.txt", "intruder");
  ProfileRecord p = Blank("MEMO", "WORD");
  // One copy covers both fields, which relies on File following Location directly in the record
  // layout.
  std::memcpy(p.bytes + lp::kLocation.offset, first.bytes + lp::kLocation.offset,
              lp::kLocation.width + lp::kFile.width);
  layout::PutU32(p.bytes, lp::kDocNumber, ProfileDocNumber(first));  // same number too
  // The keep-path flag is essential here: without it InsPro would build its own path and the
  // prepared collision would be lost. The source's bytes differ from the stored ones, so the file
  // cannot pass for an earlier copy.
  EXPECT_EQ(InsPro(p, src.c_str(), nullptr, kInsProKeepPath, err_), kFailed);
  EXPECT_EQ(Slurp(storage_ + "/" + *StorageFiles().begin()), before);
  EXPECT_EQ(StorageFiles().size(), 1u);
  EXPECT_NE(Messages().find("already exists"), std::string::npos) << Messages();
}

// A killed run's copy, with the source's bytes, at the place a rerun's
// document draws again (the same number: the kill undid the counter too):
// taken as this copy, and the document is stored.
TEST_F(InsProTest, AnIdenticalFileAtTheDestinationIsTakenAsTheCopy) {
  std::string src = SourceFile("again.txt", "the same bytes");
  ProfileRecord p = Blank("MEMO", "WORD");
  layout::PutU32(p.bytes, lp::kDocNumber, 777);
  // InsPro sets the version to 1 when no keep flag is given. The path is worked out beforehand
  // with the same number, version and type, so that it matches the one InsPro will build.
  layout::PutU16(p.bytes, lp::kVersionNumber, 1);
  // The path is built in a separate profile, so p enters InsPro without Location and File, as in
  // an ordinary first run.
  ProfileRecord placed = p;
  ASSERT_EQ(EngBuildDocPath(placed.bytes), 0);
  const std::string stored = StoredPath(layout::FieldPtr(placed.bytes, lp::kLocation),
                                        layout::FieldPtr(placed.bytes, lp::kFile));
  // The file is written past the engine, so its directories have to be made by hand.
  fsys::create_directories(fsys::path(storage_ + "/" + stored).parent_path());
  qltest::WriteFile(storage_ + "/" + stored, "the same bytes");
  ASSERT_EQ(InsPro(p, src.c_str(), nullptr, 0, err_), kDone) << Messages();
  EXPECT_EQ(StorageFiles(), std::set<std::string>{stored});
  // The new record must name the file that was already lying there, otherwise it would remain in
  // storage with no owner.
  EXPECT_EQ(ReferencedFiles(), StorageFiles());
  EXPECT_EQ(Slurp(storage_ + "/" + stored), "the same bytes");
  EXPECT_EQ(Messages(), "");
}

// One row per engine call of InsPro that can fail (flags 0x02 | 0x20, a
// source file and a comment): the fault, the result, whether the profile
// and its stored file must exist afterwards, and a message.
struct InsFault {
  const char* fault;
  int result;
  // Selects the set of checks: true for a fault that strikes after the insert, false for one that
  // prevents the record from being stored.
  bool stored;
  // Only a part of the expected output, since document numbers and paths in the full text vary.
  const char* message;
};
// Makes a failing row show up under its fault text, where the test library would otherwise print
// the raw bytes of the struct.
void PrintTo(const InsFault& c, std::ostream* os) { *os << c.fault; }

class InsProFaultTest : public DocfilesTest, public ::testing::WithParamInterface<InsFault> {};

// Runs InsPro with one fault and then checks the whole state: record, stored file, temporary files
// and original. Either record and copy both exist and the original is gone, or neither exists and
// the original is intact.
TEST_P(InsProFaultTest, StoresAllOrNothing) {
  const InsFault& c = GetParam();
  std::string src = SourceFile("doc.txt", "content");
  ProfileRecord p = Blank("MEMO", "WORD");
  Fault(c.fault);
  int rc = InsPro(p, src.c_str(), "the comment", kInsProDeleteSource | kInsProReadBack, err_);
  Fault(nullptr);
  EXPECT_EQ(rc, c.result) << Messages();
  EXPECT_NE(Messages().find(c.message), std::string::npos) << Messages();
  DocNumber doc = ProfileDocNumber(p);
  // These two checks hold for every row, whatever the fault and the result.
  EXPECT_EQ(TempFiles(), std::vector<std::string>{});
  EXPECT_EQ(IntegrityProblems(), 0);
  if (c.stored) {
    ASSERT_TRUE(Exists(doc));
    EXPECT_EQ(ReferencedFiles(), StorageFiles());
    EXPECT_EQ(StorageFiles().size(), 1u);
    EXPECT_FALSE(fsys::exists(src));  // deleted after the insert under 0x02
  } else {
    // The number is 0 if drawing it was the step that failed. After a later failure p may carry a
    // number, but no record may exist under it.
    EXPECT_TRUE(doc == 0 || !Exists(doc));
    EXPECT_EQ(StorageFiles(), std::set<std::string>{});
    EXPECT_TRUE(fsys::exists(src));  // the original is kept, even under 0x02
    EXPECT_EQ(Slurp(src), "content");
  }
}

// The rows follow the order of work in InsPro: number, path, directory (OAM 9), copy (OAM 20),
// insert, indexing, comment lock, comment write, read-back. Up to the insert a failure gives 200
// and leaves nothing behind; after it the document stays. Failed indexing is only reported and the
// result remains 0, while the last three steps give 100.
INSTANTIATE_TEST_SUITE_P(
    Table, InsProFaultTest,
    ::testing::Values(
        InsFault{"EngNewDocNumber:1:-1:-7", kFailed, false,
                 "Error getting a new document number.  Profile not added.\n  Error: (-1, -7) "},
        InsFault{"EngBuildDocPath:1:-1:-22", kFailed, false,
                 "Error building the path and file for document #"},
        InsFault{"EngCallOam.9:1:-1:-107", kFailed, false, ".  File /"},
        InsFault{"EngCallOam.20:1:-1:-107", kFailed, false, "Error calling the Copy OAM.\n"},
        InsFault{"EngInsert:1:-1:-105", kFailed, false, " into the dataset.\n  Error: (-1, -105) "},
        InsFault{"EngIndexText:1:-1:-7", kDone, true, "Error indexing text for document "},
        InsFault{"EngGetComment:1+:-1:-16", kWarning, true,
                 " Error getting comment for profile "},
        InsFault{"EngAddComment:1:-1:-7", kWarning, true, "Error adding comment for profile "},
        // (the text index reads the comment too: every lock attempt fails)
        InsFault{"EngGetEqual:3:-1:-107", kWarning, true, "Error reading profile for document "}));

// The output is compared as a whole, so the leading space, the order of the lines and the absence
// of other messages count too.
TEST_F(InsProTest, LockFailureNamesTheCommentMarking) {
  ProfileRecord p = Blank("MEMO", "WORD");
  // Failing only the first call is enough here: without a source file nothing is indexed, so the
  // comment lock is the first to call EngGetComment.
  Fault("EngGetComment:1:-1:-16");
  EXPECT_EQ(InsPro(p, nullptr, "text", 0, err_), kWarning);
  Fault(nullptr);
  DocNumber doc = ProfileDocNumber(p);
  std::string d = std::to_string(doc);
  EXPECT_EQ(Messages(), " Error getting comment for profile " + d +
                            ".\n  Error: (-1, -16) Comment in use\nError marking comment for "
                            "profile " + d + " in use.\n");
  // The record was inserted before the lock was tried, and a failed lock does not take it back.
  EXPECT_TRUE(Exists(doc));
}

}  // namespace
