// The OAM requests and the file-information conversion.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "lib/docfiles/docfiles.h"
#include "lib/docfiles/fixture_test.h"
#include "qlwin/layout/file_status.h"
#include "lib/profile/dates.h"
#include "lib/report/report.h"

namespace fsl = layout::file_status;

namespace {

// Sets TZ for one test so that local time is known.
class UtcZone {
 public:
  // The old value is copied into old_ before setenv runs, because the pointer from getenv may not
  // survive a change of the environment.
  UtcZone() {
    const char* tz = std::getenv("TZ");
    had_ = tz != nullptr;
    if (had_) old_ = tz;
    setenv("TZ", "UTC", 1);
    // tzset makes the C library read TZ again; without it, local-time conversion could keep using
    // the former zone.
    tzset();
  }
  ~UtcZone() {
    // A variable that was unset is removed again rather than set to an empty string, which is a
    // different setting.
    if (had_) setenv("TZ", old_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  // Tells an unset TZ from one that was set but empty; old_ is an empty string in both cases.
  bool had_ = false;
  std::string old_;
};

TEST(FileInfoFromStatus, SizeLocalTimeAndKind) {
  UtcZone utc;
  struct Case {
    uint16_t mode;
    uint16_t kind;
  };
  // The file type sits in the bits above the permissions: 0x8000 must give a regular file, 0x4000
  // a directory, and 0x2000, which is neither, the remaining kind.
  for (Case c : {Case{0x8000 | 0644, kFileKindRegular}, Case{0x4000 | 0755, kFileKindDirectory},
                 Case{0x2000, kFileKindOther}}) {
    unsigned char status[fsl::kSize] = {};
    layout::PutU16(status, fsl::kMode, c.mode);
    layout::PutU32(status, fsl::kSize32, 123456);
    // The value is midnight of that day, 757728000, plus 45296 seconds, which is 12 * 3600 + 34 *
    // 60 + 56.
    layout::PutU32(status, fsl::kModified, 757773296);  // 1994-01-05 12:34:56 UTC
    // The access time is set to a different moment, one second into 1970, so a conversion that
    // read the wrong time field would fail the date check.
    layout::PutU32(status, fsl::kAccess, 1);
    FileInfo info = FileInfoFromStatus(status);
    EXPECT_EQ(info.size, 123456u);
    EXPECT_EQ(info.date, MakeDate(1, 5, 1994));
    EXPECT_EQ(info.hour, 12);
    EXPECT_EQ(info.minute, 34);
    EXPECT_EQ(info.second, 56);
    EXPECT_EQ(info.kind, c.kind) << c.mode;
  }
}

using OamTest = DocfilesTest;

TEST_F(OamTest, LocalFileInfo) {
  std::string path = SourceFile("local.txt", "12345");
  FileInfo info;
  ASSERT_EQ(LocalFileInfo(path.c_str(), &info), kDone);
  EXPECT_EQ(info.size, 5u);
  EXPECT_EQ(info.kind, kFileKindRegular);
  // The file was written a moment ago, so its modification date is today's.
  EXPECT_EQ(info.date, TodayDate());
  EXPECT_EQ(LocalFileInfo(dir_.c_str(), &info), kDone);
  EXPECT_EQ(info.kind, kFileKindDirectory);
  // The result pointer may be null, which turns the call into a plain test for existence.
  EXPECT_EQ(LocalFileInfo(path.c_str(), nullptr), kDone);
  EXPECT_EQ(LocalFileInfo((dir_ + "/nothing").c_str(), &info), kFailed);
}

TEST_F(OamTest, FileInfoOfStoredFilesAndDirectories) {
  ProfileRecord p = StoreDoc("MEMO", 1);
  std::string loc = Text(p, layout::profile::kLocation.offset);
  std::string file = Text(p, layout::profile::kFile.offset);
  FileInfo info;
  ASSERT_EQ(OamFileInfo(0, 0, loc.c_str(), file.c_str(), &info, err_), kDone) << Messages();
  EXPECT_EQ(info.kind, kFileKindRegular);
  EXPECT_EQ(info.size, std::string("current version text\n").size());
  // With a location but a null file name, the request is about the directory itself.
  ASSERT_EQ(OamFileInfo(0, 0, loc.c_str(), nullptr, &info, err_), kDone) << Messages();
  EXPECT_EQ(info.kind, kFileKindDirectory);
  // The document's own file, named by number only.
  ASSERT_EQ(OamFileInfo(ProfileDocNumber(p), 1, nullptr, nullptr, &info, err_), kDone)
      << Messages();
  EXPECT_EQ(info.kind, kFileKindRegular);
  // A missing file is no error.
  EXPECT_EQ(OamFileInfo(0, 0, loc.c_str(), "missing.001", &info, err_), kFailed);
  // A missing file is told by the result alone, so callers can probe for a file without filling
  // the message stream.
  EXPECT_EQ(Messages(), "");
  // Any other failure is reported.
  Fault("EngCallOam.7:1:-1:-107");
  // The different result matters to UpdPro: it takes only kFailed as proof that the file is
  // absent, and still tries the move after kWarning.
  EXPECT_EQ(OamFileInfo(0, 0, loc.c_str(), file.c_str(), &info, err_), kWarning);
  Fault(nullptr);
  EXPECT_EQ(Messages(), "Error Getting File information using OAM.\n  Error: (-1, -107) I/O error\n");
}

TEST_F(OamTest, CopyFailureMessagesForEachRequestForm) {
  std::string src = SourceFile("a.txt", "a");
  std::string srcDir = dir_ + "/src/";
  std::string dst = storage_ + "/X/";
  // The directory is made before the fault is set, so the failures below come from the copy
  // requests alone.
  ASSERT_EQ(OamMakeDir(0, 0, dst.c_str(), err_), kDone);

  Fault("EngCallOam:1+:-1:-107");
  // The three calls cover the request forms: both sides given by name, then the source given by
  // profile number 42, then the destination given by that number.
  EXPECT_EQ(OamCopy(0, 0, srcDir.c_str(), "a.txt", dst.c_str(), "b.txt", kOamCopyIn, err_),
            kFailed);
  EXPECT_EQ(OamCopy(42, 3, nullptr, nullptr, dst.c_str(), "b.txt", kOamCopyStorage, err_),
            kFailed);
  EXPECT_EQ(OamCopy(42, 3, srcDir.c_str(), "a.txt", nullptr, nullptr, kOamCopyIn, err_),
            kFailed);
  Fault(nullptr);
  const std::string e = "  Error: (-1, -107) I/O error\n";
  // A request with names on both sides reports both paths. One with a profile number reports the
  // number and the single named file, with direction -1 when that file is the destination and 1
  // when it is the source.
  EXPECT_EQ(Messages(),
            "Error calling the Copy OAM.\n     Source file: " + srcDir + "a.txt\n" +
                "     Dest.  file: " + dst + "b.txt\n" + e +
                "Error calling the Copy OAM.\n     Profile: 42  Direction: -1\n" +
                "     File: " + dst + "b.txt\n" + e +
                "Error calling the Copy OAM.\n     Profile: 42  Direction: 1\n" +
                "     File: " + srcDir + "a.txt\n" + e);
  // The directory X made above does not show up here, since the set holds files only.
  EXPECT_EQ(StorageFiles(), std::set<std::string>{});
}

TEST_F(OamTest, CopyDeleteAndMakeDirReallyWork) {
  std::string src = SourceFile("a.txt", "payload");
  // Two directory levels are named at once, and the single OamMakeDir request below has to provide
  // both.
  std::string dst = storage_ + "/new/dir/";
  ASSERT_EQ(OamMakeDir(0, 0, dst.c_str(), err_), kDone) << Messages();
  EXPECT_TRUE(std::filesystem::is_directory(dst));
  ASSERT_EQ(OamCopy(0, 0, (dir_ + "/src/").c_str(), "a.txt", dst.c_str(), "a.txt", kOamCopyIn,
                    err_),
            kDone)
      << Messages();
  // Names in the set are relative to the storage root and use forward slashes.
  EXPECT_EQ(StorageFiles(), std::set<std::string>{"new/dir/a.txt"});
  ASSERT_EQ(OamDelete(0, 0, dst.c_str(), "a.txt", err_), kDone) << Messages();
  EXPECT_EQ(StorageFiles(), std::set<std::string>{});
}

TEST_F(OamTest, DestinationsOutsideTheStorageAreRefused) {
  std::string src = SourceFile("a.txt", "a");
  std::string outside = dir_ + "/src/";
  // The same source directory is accepted in the copy test above, so what is refused here is the
  // destination.
  EXPECT_EQ(OamCopy(0, 0, outside.c_str(), "a.txt", outside.c_str(), "b.txt", kOamCopyIn, err_),
            kFailed);
  EXPECT_FALSE(std::filesystem::exists(outside + "b.txt"));
  EXPECT_EQ(OamDelete(0, 0, outside.c_str(), "a.txt", err_), kFailed);
  EXPECT_TRUE(std::filesystem::exists(src));
  // This path starts with the storage root as text, but its ".." step leads out to a sibling
  // directory. Comparing prefixes alone would let it through.
  std::string up = storage_ + "/../escape/";
  EXPECT_EQ(OamMakeDir(0, 0, up.c_str(), err_), kFailed);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/escape"));
  std::string m = Messages();
  // The messages are searched rather than compared whole, so the test does not fix the wording of
  // what else is reported.
  EXPECT_NE(m.find("Error deleting file " + outside + "a.txt using OAM.\n"), std::string::npos)
      << m;
  EXPECT_NE(m.find("Error creating directory " + up + " using OAM.\n"), std::string::npos) << m;
}

// The list gives back the newest name first. MoveVersionFiles depends on this: when it fails, it
// takes as many names off the shared list as it added itself, and those must be its own and not
// earlier ones.
TEST(CopiedFileList, FrontInFrontOut) {
  CopiedFileList list;
  EXPECT_TRUE(list.Empty());
  list.Add("one");
  list.Add("two");
  std::string name;
  ASSERT_TRUE(list.Take(&name));
  EXPECT_EQ(name, "two");
  ASSERT_TRUE(list.Take(&name));
  EXPECT_EQ(name, "one");
  // A false result on an empty list is what ends loops such as the one in DeleteAll.
  EXPECT_FALSE(list.Take(&name));
  EXPECT_TRUE(list.Empty());
}

}  // namespace
