// Administration calls of the storage code (declared for QLAdmin in
// qlwin/qlwin_admin.h): rebuilding the text index and checking the
// document files. Both walk table 0 with the ordinary cursor calls, so the
// profile cursor is moved.
#include <ftw.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "qlwin/layout/profile.h"
#include "qlwin/layout/version.h"
#include "qlwin/qlwin.h"
#include "qlwin/awaited_files.h"
#include "qlwin/engine.h"
#include "qlwin/oam_internal.h"
#include "qlwin/storage_admin.h"
#include "qlwin/storage_copy.h"
#include "qlwin/storage_names.h"
#include "qlwin/storage_root.h"
#include "qlwin/storage_session.h"
#include "qlwin/store.h"
#include "qlwin/textindex.h"
#include "qlwin/workstation_dirs.h"

namespace {

namespace pr = layout::profile;

// Calls fn(profile) for every profile in number order; 0 or -1 with a detail.
template <class Fn>
int ForEachProfile(Fn fn) {
  unsigned char rec[pr::kSize] = {};
  int rc = EngGetEqual(kTabProfile, 1, rec);
  if (rc != 0) rc = EngGetGreater(kTabProfile, rec);
  while (rc == 0) {
    if (int frc = fn(rec)) return frc;
    rc = EngGetNext(kTabProfile, 1, rec);
  }
  return EngGetLastError() == kEngNoNext ? 0 : -1;
}

std::string Native(const std::string& internal) {
  std::string buf = internal;
  buf.resize(internal.size() * 3 + 1);
  EngConvertText(2, buf.data(), buf.size());
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

// The walk of the storage root for EngListStrayFiles: every file (and
// symbolic link) is looked up by name (qlwin/storage_names.h); one that no
// record names is a stray. nftw takes no context, hence the pointer.
struct StrayWalk {
  void (*report)(void*, const char*, const char*);
  void* ctx;
  long found = 0;
  bool failed = false;
  std::string dir;  // the directory of the last file looked at, and its identity
  DirIdentity dir_id;
  bool dir_ok = false;
};
StrayWalk* g_stray = nullptr;

int StrayVisit(const char* path, const struct stat*, int type, struct FTW* ftw) {
  if (type != FTW_F && type != FTW_SL) return 0;
  StrayWalk& w = *g_stray;
  std::string dir(path, static_cast<size_t>(ftw->base));
  if (dir != w.dir) {
    w.dir = dir;
    struct stat st;
    w.dir_ok = stat(dir.c_str(), &st) == 0;
    if (w.dir_ok) w.dir_id = DirIdentity{st.st_dev, st.st_ino};
  }
  if (!w.dir_ok) return 0;
  const char* name = path + ftw->base;
  int named = StorageWhoNames(w.dir_id, name, 0, nullptr);
  if (named < 0) {
    w.failed = true;
    return 1;  // stops the walk: what is not known to be a stray is never listed
  }
  if (named == 1) return 0;
  const char* why = IsStorageTempName(name) ? "a temporary copy of an interrupted run"
                                            : "no profile or version names it";
  w.report(w.ctx, path, why);
  ++w.found;
  return 0;
}

}  // namespace

int EngRebuildTextIndex(long* indexed) {
  ApiCall call;
  StoreClearError();
  if (!StoreIsOpen()) return StoreFail(kEngFileNotOpen);
  if (indexed) *indexed = 0;
  if (FlushTextIndex() != 0) return -1;  // nothing asked before stays behind the clearing
  if (int rc = StoreWriteBegin()) return rc;
  int rc = TheStore()->TextIndexClear();
  if ((rc = StoreWriteEnd(rc))) return rc;
  long count = 0;
  rc = ForEachProfile([&count](const unsigned char* p) {
    if (layout::GetU32(p, pr::kIndexQueueDate) == 0) return 0;
    uint32_t doc = layout::GetU32(p, pr::kDocNumber);
    if (int r = StoreWriteBeginSingle()) return r;  // one statement
    if (int r = StoreWriteEnd(TextIndexPut(doc, p))) return r;
    ++count;
    return 0;
  });
  if (indexed) *indexed = count;
  if (rc == 0) rc = EngCommit();
  return rc;
}

int EngListStrayFiles(void (*report)(void* ctx, const char* path, const char* why), void* ctx) {
  ApiCall call;
  StoreClearError();
  if (!StoreIsOpen()) return StoreFail(kEngFileNotOpen);
  if (!report) return StoreFail(kEngInvalidParam);
  if (EngCommit() != 0) return -1;  // what is looked up is what is committed
  int root_rc = 0;
  const StorageRoot* root = StorageSessionRoot(&root_rc);
  if (!root) return OamResult(root_rc);
  StrayWalk walk;
  walk.report = report;
  walk.ctx = ctx;
  g_stray = &walk;
  int rc = nftw(root->path().c_str(), StrayVisit, 16, FTW_PHYS);
  g_stray = nullptr;
  if (walk.failed)
    return StoreFail(kEngOwnText, "The stray files could not be told: a look-up failed.");
  if (rc != 0) return StoreFail(kEngOwnText, "The storage root could not be walked.");
  return static_cast<int>(walk.found);
}

int EngCheckStorage(void (*report)(void* ctx, const char* text), void* ctx) {
  ApiCall call;
  StoreClearError();
  if (!StoreIsOpen()) return StoreFail(kEngFileNotOpen);
  if (!report) return StoreFail(kEngInvalidParam);
  long problems = 0;
  auto say = [&](const std::string& text) {
    report(ctx, text.c_str());
    ++problems;
  };
  const std::string external = StorageSessionStrings().external;
  int root_rc = 0;
  const StorageRoot* root = StorageSessionRoot(&root_rc);
  // Why the file of (doc, version) is not where its record says: "" when it
  // is there, or when a program has yet to write it (awaited).
  auto Absent = [&](const std::string& path, uint32_t doc, int version) -> std::string {
    struct stat st;
    int r = root ? root->StatStored(path, false, &st) : kStorageOutsideRoot;
    if (r == kStorageOutsideRoot) r = StatWorkstationPath(path, false, &st);
    if (r == 0) return "";
    if (r == kStorageOutsideRoot) return " is outside the storage root";
    return FileAwaited(doc, version) ? "" : " is missing";
  };
  int rc = ForEachProfile([&](const unsigned char* p) {
    if (layout::TextIs(p, pr::kStatus, external.c_str())) return 0;
    uint32_t doc = layout::GetU32(p, pr::kDocNumber);
    std::string loc = layout::TextString(p, pr::kLocation);
    std::string file = layout::TextString(p, pr::kFile);
    if (loc.empty() || file.empty()) {
      say("Document " + std::to_string(doc) + " has no Location or File");
      return 0;
    }
    std::string path = JoinStoragePath(loc, file);
    int current = layout::GetU16(p, pr::kVersionNumber);
    if (std::string why = Absent(path, doc, current); !why.empty())
      say("Document " + std::to_string(doc) + ": file " + Native(path) + why);
    namespace vr = layout::version;
    for (int v = 1; v < current; ++v) {
      unsigned char key[vr::kSize] = {};
      unsigned char rec[vr::kSize];
      layout::PutU32(key, vr::kDocNumber, doc);
      layout::PutU16(key, vr::kVersion, static_cast<uint16_t>(v));
      if (StoreGet(kTabVersion, 1, key, rec) != 0) continue;
      std::string vpath = JoinStoragePath(loc, layout::TextString(rec, vr::kFile));
      if (std::string why = Absent(vpath, doc, v); !why.empty())
        say("Document " + std::to_string(doc) + " version " + std::to_string(v) + ": file " +
            Native(vpath) + why);
    }
    return 0;
  });
  if (rc != 0) return rc;

  std::vector<uint32_t> indexed;
  if (TheStore()->TextIndexDocuments(&indexed) != 0) return -1;
  for (uint32_t doc : indexed) {
    unsigned char key[pr::kSize] = {};
    unsigned char rec[pr::kSize];
    layout::PutU32(key, pr::kDocNumber, doc);
    if (StoreGet(kTabProfile, 1, key, rec) != 0)
      say("Text index entry " + std::to_string(doc) + " has no profile");
  }

  return static_cast<int>(problems);
}
