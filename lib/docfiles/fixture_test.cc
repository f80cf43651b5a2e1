/*
 * Builds a new dataset in a scratch directory around each test and lets the test compare what is
 * on disk with what the records say. SetUp creates, opens and configures the dataset, then
 * resolves storage_ and inserts the users, screen and codes the tests rely on. StoreDoc adds
 * documents through InsPro and OamCopy, whose messages collect in err_. StorageFiles walks the
 * storage root while ReferencedFiles walks the profile and version records; both give paths
 * relative to storage_, so their sets can be compared directly.
 */
#include "lib/docfiles/fixture_test.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "lib/docfiles/docfiles.h"
#include "lib/engine/dataset.h"
#include "qlwin/layout/application.h"
#include "qlwin/layout/control.h"
#include "qlwin/layout/doctype.h"
#include "qlwin/layout/profile.h"
#include "qlwin/layout/screen.h"
#include "qlwin/layout/user.h"
#include "qlwin/qlwin.h"
#include "qlwin/qlwin_admin.h"
#include "lib/report/report.h"
#include "lib/testing/dataset.h"
#include "lib/testing/faults.h"
#include "lib/testing/streams.h"

namespace fsys = std::filesystem;
namespace lp = layout::profile;

// Reads up to the first NUL, bounded by the end of the record and not by the field's width, so the
// field must be NUL-terminated.
std::string Text(const ProfileRecord& p, size_t offset) {
  const char* t = reinterpret_cast<const char*>(p.bytes + offset);
  return std::string(t, strnlen(t, sizeof p.bytes - offset));
}

namespace {

// Everything but the code and the flag stays zero; a null flagValue leaves the flag zero too. The
// function returns void because ASSERT_EQ requires it.
void InsertCode(int table, size_t size, const char* code, layout::Field flag,
                const char* flagValue) {
  std::vector<unsigned char> rec(size, 0);
  layout::PutText(rec.data(), layout::Field{0, 9}, code);
  if (flagValue) layout::PutText(rec.data(), flag, flagValue);
  ASSERT_EQ(EngRawInsert(table, rec.data()), 0) << "table " << table << " " << code;
}

}  // namespace

void DocfilesTest::SetUp() {
  dir_ = scratch_.path();
  unsigned char control[layout::control::kSize] = {};
  layout::PutText(control, layout::control::kDatasetCode, "HOMEDS");
  layout::PutText(control, layout::control::kDateFormat, "0MM/DD/YY");
  layout::PutText(control, layout::control::kSecurityMode, "N");
  ASSERT_EQ(EngCreateDataset(dir_.c_str(), control), 0);
  Fault(nullptr);
  ASSERT_EQ(OpenDataset(dir_.c_str(), &open_, qltest::StringsFile().c_str(), nullptr, nullptr,
                        kHowReport, StdErr),
            0);
  ASSERT_EQ(EngSetSetting("location_rule", "{type}/{docnum/1000}"), 0);
  // StoreDoc formats older versions' names by this same rule, e.g. document 12 version 2 is
  // 00000012.002; change both together.
  ASSERT_EQ(EngSetSetting("file_rule", "{docnum:08}.{version:03}"), 0);
  ASSERT_EQ(EngSetSetting("commit", "operation"), 0);
  char root[300];
  ASSERT_EQ(EngGetSetting("storage_root", root, sizeof root), 0);
  storage_ = root[0] == '/' ? root : dir_ + "/" + root;
  // Resolved so that paths made relative to it match even when the scratch directory is reached
  // through a symbolic link.
  storage_ = fsys::weakly_canonical(storage_).string();

  // ALICE has the screen STD, whose default profile carries a type, an
  // application, a security that InitPro overwrites and no environment.
  unsigned char user[layout::user::kSize] = {};
  layout::PutText(user, layout::user::kCode, "ALICE");
  layout::PutText(user, layout::user::kScreen, "STD");
  ASSERT_EQ(EngRawInsert(kTabUser, user), 0);
  // The same buffer serves a second user whose screen is never inserted, which makes InitPro's
  // screen lookup fail and return a warning.
  layout::PutText(user, layout::user::kCode, "NOSCREEN");
  layout::PutText(user, layout::user::kScreen, "MISSING");
  ASSERT_EQ(EngRawInsert(kTabUser, user), 0);
  unsigned char screen[layout::screen::kSize] = {};
  layout::PutText(screen, layout::screen::kCode, "STD");
  // The default profile is a whole profile record inside the screen record, so profile field
  // offsets apply from here.
  unsigned char* def = screen + layout::screen::kDefaultProfile.offset;
  layout::PutText(def, lp::kType, "MEMO");
  layout::PutText(def, lp::kApplication, "WORD");
  layout::PutText(def, lp::kAuthor, "ALICE");
  layout::PutText(def, lp::kSecurity, "SECRET");
  layout::PutText(def, lp::kName, "Default name");
  ASSERT_EQ(EngRawInsert(kTabScreen, screen), 0);

  namespace dt = layout::doctype;
  namespace ap = layout::application;
  InsertCode(kTabDocType, dt::kSize, "MEMO", dt::kIndexFlag, "Y");
  InsertCode(kTabDocType, dt::kSize, "LETTER", dt::kIndexFlag, "Y");
  InsertCode(kTabDocType, dt::kSize, "NOIDX", dt::kIndexFlag, "N");
  InsertCode(kTabApplication, ap::kSize, "WORD", ap::kIndexFlag, "Y");
  InsertCode(kTabApplication, ap::kSize, "TEXT", ap::kIndexFlag, "N");

  fsys::create_directories(dir_ + "/src");
  // An unnamed temporary file, removed by the system once TearDown closes the stream.
  err_ = StreamFromFile(std::tmpfile(), "err");
}

// Runs even when SetUp stopped early, hence the check of open_; err_ may still be null, which
// CloseStream accepts. Faults are cleared first so that an injected one can't hit the closing of
// the dataset.
void DocfilesTest::TearDown() {
  Fault(nullptr);
  if (open_) CloseDataset(&open_, kHowReport, StdErr);
  CloseStream(err_);
  if (HasFailure()) scratch_.Keep();
}

std::string DocfilesTest::SourceFile(const std::string& name, const std::string& content) {
  std::string path = dir_ + "/src/" + name;
  // The temporary stream is destroyed at the end of this statement, so the content is written out
  // before the path is returned. An existing file of that name is replaced.
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

ProfileRecord DocfilesTest::Blank(const char* type, const char* application,
                                  const char* author) {
  // Document number, Location and File stay zero, so InsPro draws a number and builds the path
  // itself.
  ProfileRecord p{};
  layout::PutText(p.bytes, lp::kType, type);
  layout::PutText(p.bytes, lp::kApplication, application);
  layout::PutText(p.bytes, lp::kAuthor, author);
  layout::PutText(p.bytes, lp::kCreator, author);
  layout::PutText(p.bytes, lp::kName, "test document");
  layout::PutText(p.bytes, lp::kStatus, "I");
  layout::PutText(p.bytes, lp::kInUse, "N");
  return p;
}

// With versions = 3, InsPro stores the file of version 3, then the loop copies in versions 1 and 2
// and inserts records for 1, 2 and 3. Checks are EXPECT because ASSERT can't be used in a function
// that returns a value.
ProfileRecord DocfilesTest::StoreDoc(const char* type, int versions, const char* application) {
  ProfileRecord p = Blank(type, application);
  layout::PutU16(p.bytes, lp::kVersionNumber, static_cast<uint16_t>(versions));
  std::string src = SourceFile("current.txt", "current version text\n");
  // Without kInsProKeepVersion InsPro would reset the version number to 1.
  EXPECT_EQ(InsPro(p, src.c_str(), nullptr, kInsProKeepVersion, err_), kDone) << Messages();
  // InsPro filled in the number, Location and File in p, so they can be read only after it.
  const DocNumber doc = ProfileDocNumber(p);
  const char* location = layout::FieldPtr(p.bytes, lp::kLocation);
  for (int v = 1; v <= versions; ++v) {
    char name[69];
    if (v == versions) {
      std::snprintf(name, sizeof name, "%.68s", layout::FieldPtr(p.bytes, lp::kFile));
    } else {
      std::snprintf(name, sizeof name, "%08u.%03d", doc, v);
      std::string vsrc = SourceFile("v" + std::to_string(v), "version " + std::to_string(v));
      EXPECT_EQ(OamCopy(doc, static_cast<uint16_t>(v), (dir_ + "/src/").c_str(),
                        ("v" + std::to_string(v)).c_str(), location, name, kOamCopyIn, err_),
                kDone)
          << Messages();
    }
    VersionRecord rec = VersionKey(doc, static_cast<uint16_t>(v));
    SetVersionFileName(rec, name);
    EXPECT_EQ(EngRawInsert(kTabVersion, rec.bytes), 0);
  }
  return Read(doc);
}

std::set<std::string> DocfilesTest::StorageFiles() const {
  std::set<std::string> files;
  // Throws when the storage root doesn't exist. Symbolic links count even if their target is gone.
  for (auto& e : fsys::recursive_directory_iterator(storage_))
    if (e.is_regular_file() || e.is_symlink())
      files.insert(fsys::relative(e.path(), storage_).string());
  return files;
}

std::vector<std::string> DocfilesTest::TempFiles() const {
  std::vector<std::string> temps;
  for (const std::string& f : StorageFiles())
    if (f.find(".qltmp") != std::string::npos) temps.push_back(f);
  return temps;
}

std::map<int, std::string> DocfilesTest::Versions(DocNumber doc) const {
  std::map<int, std::string> out;
  // No record is expected at version 0, so the search falls through to the next greater key. For
  // document 7 with versions 1 and 2 it lands on (7,1), steps to (7,2), and ends at the first
  // record of another document.
  VersionRecord rec = VersionKey(doc, 0);
  int rc = EngGetEqual(kTabVersion, kVersionKeyDocVersion, rec.bytes);
  if (rc != 0) rc = EngGetGreater(kTabVersion, rec.bytes);
  while (rc == 0 && VersionDocNumber(rec) == doc) {
    out[VersionNumberOf(rec)] = VersionFileName(rec);
    rc = EngGetNext(kTabVersion, kVersionKeyDocVersion, rec.bytes);
  }
  return out;
}

ProfileRecord DocfilesTest::Read(DocNumber doc) const {
  ProfileRecord p{};
  ReadProfile(doc, p.bytes, nullptr);
  return p;
}

bool DocfilesTest::Exists(DocNumber doc) const {
  ProfileRecord p{};
  return ReadProfile(doc, p.bytes, nullptr) == kDone;
}

std::string DocfilesTest::StoredPath(const char* location, const char* file) const {
  std::string full = location;
  // An empty location gets no slash, which would turn the file name into an absolute path.
  if (!full.empty() && full.back() != '/') full += '/';
  full += file;
  return fsys::relative(fsys::weakly_canonical(full), storage_).string();
}

std::set<std::string> DocfilesTest::ReferencedFiles() const {
  std::set<std::string> files;
  ProfileRecord p{};
  int rc = EngGetLast(kTabProfile, 1, p.bytes);  // walk backwards: no key needed
  while (rc == 0) {
    if (Text(p, lp::kStatus.offset) != "E") {  // every stored document
      const char* location = layout::FieldPtr(p.bytes, lp::kLocation);
      files.insert(StoredPath(location, layout::FieldPtr(p.bytes, lp::kFile)));
      const DocNumber doc = ProfileDocNumber(p);
      const int current = layout::GetU16(p.bytes, lp::kVersionNumber);
      // The current version's file was already added from the profile itself, so its version
      // record's name is left out here.
      for (auto& [v, name] : Versions(doc))
        if (v != current) files.insert(StoredPath(location, name.c_str()));
      // Versions() moved the version cursor only; the profile cursor stays.
    }
    rc = EngGetPrev(kTabProfile, 1, p.bytes);
  }
  return files;
}

int DocfilesTest::IntegrityProblems() const {
  // Captures nothing, so it can be passed as a plain callback; the text travels through ctx.
  auto report = [](void* ctx, const char* text) {
    static_cast<std::string*>(ctx)->append(text).append("\n");
  };
  std::string problems;
  int n = EngCheckDataset(report, &problems);
  // Fails the test with the problem texts shown, even if the caller ignores the returned count.
  EXPECT_EQ(problems, "");
  return n;
}

void DocfilesTest::Fault(const char* faults) { qltest::SetFaults(faults); }

std::string DocfilesTest::Messages() { return qltest::StreamText(err_); }
