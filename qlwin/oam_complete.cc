// OAM operations 3 and 5: the completion calls after a program has written to
// the paths that operations 1 and 2 gave out.
//   3 (new document): the file the program wrote at the document's place
//     becomes its file: it is made durable as the dataset asks, and when the
//     document type and the application are both marked for indexing and the
//     document is Internal, IndexQueueDate is set to today and its text indexed.
//     -1/-108 when the program wrote nothing there.
//   5 (given document): the program may have changed the file; an indexed
//     document is indexed again.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "qlwin/layout/application.h"
#include "qlwin/layout/doctype.h"
#include "qlwin/layout/profile.h"
#include "qlwin/qlwin.h"
#include "qlwin/awaited_files.h"
#include "qlwin/engine.h"
#include "qlwin/oam_internal.h"
#include "qlwin/storage_root.h"
#include "qlwin/storage_session.h"
#include "qlwin/store.h"
#include "qlwin/textindex.h"

namespace {

uint32_t TodayPacked() {
  time_t now = time(nullptr);
  struct tm tm;
  localtime_r(&now, &tm);
  return (static_cast<uint32_t>(tm.tm_year + 1900) << 16) |
         (static_cast<uint32_t>(tm.tm_mon + 1) << 8) | static_cast<uint32_t>(tm.tm_mday);
}

// The index flag of a type or application record equals the "yes" string.
bool CodeIndexed(int table, layout::Field code, layout::Field flag, const void* profile,
                 layout::Field profile_code) {
  unsigned char key[512] = {};
  unsigned char rec[512];
  std::memcpy(layout::FieldPtr(key, code), layout::FieldPtr(profile, profile_code),
              layout::TextLen(profile, profile_code));
  if (StoreGet(table, 1, key, rec) != 0) return false;
  return layout::TextIs(rec, flag, StorageSessionStrings().yes.c_str());
}

bool ShouldIndex(const void* profile) {
  namespace pr = layout::profile;
  if (!layout::TextIs(profile, pr::kStatus, StorageSessionStrings().internal.c_str())) return false;
  return CodeIndexed(kTabDocType, layout::doctype::kCode, layout::doctype::kIndexFlag, profile,
                     pr::kType) &&
         CodeIndexed(kTabApplication, layout::application::kCode, layout::application::kIndexFlag,
                     profile, pr::kApplication);
}

int SyncFile(const StorageRoot& root, const std::string& path) {
  int fd = -1;
  if (int rc = root.OpenStoredFile(path, &fd)) return rc;
  int rc = fsync(fd) == 0 ? 0 : errno;
  close(fd);
  return rc;
}

// profile: the document's profile as just read.
int IndexInOwnOperation(uint32_t doc, const void* profile) {
  if (int rc = StoreWriteBeginSingle()) return rc;  // one statement
  return StoreWriteEnd(TextIndexPut(doc, profile));
}

}  // namespace

int OamComplete(int operation, uint32_t doc, int version) {
  namespace pr = layout::profile;
  unsigned char profile[pr::kSize];
  std::string loc, file;
  if (int rc = OamOwnPlace(doc, version, &loc, &file, &profile)) return OamResult(rc);
  if (operation == kOamCompleteGiven) {
    if (!TextIndexHas(doc)) return 0;
    return IndexInOwnOperation(doc, profile);
  }
  std::string path = JoinStoragePath(loc, file);
  int rc = 0;
  const StorageRoot* root = StorageSessionRoot(&rc);
  if (!root) return OamResult(rc);
  struct stat st;
  if (!file.empty() && (rc = root->StatStored(path, false, &st)) == kStorageOutsideRoot)
    return OamResult(rc);
  if (file.empty() || rc != 0 || !S_ISREG(st.st_mode))
    return StoreFail(kEngFileMissing, "the program wrote no file " + path);
  if (StorageDurableFiles()) {
    if ((rc = SyncFile(*root, path))) return OamResult(rc);
  }
  int v = version != 0 ? version : layout::GetU16(profile, pr::kVersionNumber);
  if (int rc = StoreWriteBegin()) return rc;
  if (int rc = StoreWriteEnd(AwaitedFileStored(doc, v))) return rc;
  if (!ShouldIndex(profile)) return 0;
  unsigned char changed[pr::kSize];
  std::memcpy(changed, profile, pr::kSize);
  layout::PutU32(changed, pr::kIndexQueueDate, TodayPacked());
  if (int rc = QL_update(kTabProfile, profile, changed)) return rc;
  return IndexInOwnOperation(doc, changed);
}
