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
#include "qlwin/storage_root.h"
#include "qlwin/storage_session.h"
#include "qlwin/store.h"
#include "qlwin/textindex.h"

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

// The files that profiles and version records name, as resolved paths, so
// that the walk of the storage root can tell which files nobody names.
class NamedFiles {
 public:
  void Add(const std::string& location, const std::string& file) {
    auto it = dirs_.find(location);
    if (it == dirs_.end()) {
      char buf[PATH_MAX];
      std::string dir = location.empty() ? "." : location;
      it = dirs_.emplace(location, realpath(dir.c_str(), buf) ? std::string(buf) : std::string())
               .first;
    }
    if (!it->second.empty()) files_.insert(JoinStoragePath(it->second, file));
  }
  bool Has(const std::string& resolved) const { return files_.count(resolved) != 0; }

 private:
  std::map<std::string, std::string> dirs_;
  std::set<std::string> files_;
};

struct StrayWalk {
  void (*report)(void*, const char*);
  void* ctx;
  const NamedFiles* named;
  long found;
};
StrayWalk* g_stray = nullptr;

int StrayVisit(const char* path, const struct stat*, int type, struct FTW* ftw) {
  if (type != FTW_F) return 0;
  std::string msg;
  bool temp = IsStorageTempName(path + ftw->base);
  if (!g_stray->named && temp)
    msg = "Stray temporary file " + std::string(path) + " (an interrupted copy)";
  else if (g_stray->named && !temp && !g_stray->named->Has(path))
    msg = "Stray file " + Native(path) + " (no profile or version names it)";
  if (!msg.empty()) {
    g_stray->report(g_stray->ctx, msg.c_str());
    ++g_stray->found;
  }
  return 0;
}

}  // namespace

int EngRebuildTextIndex(long* indexed) {
  ApiCall call;
  StoreClearError();
  if (!StoreIsOpen()) return StoreFail(kEngFileNotOpen);
  if (indexed) *indexed = 0;
  if (int rc = StoreWriteBegin()) return rc;
  sqlite3_stmt* st = StorageStatement("DELETE FROM doc_text");
  int rc = st ? (sqlite3_step(st) == SQLITE_DONE ? 0 : StoreSqlFail(sqlite3_errcode(StoreDb()), "text index clear")) : -1;
  if (st) sqlite3_reset(st);
  if ((rc = StoreWriteEnd(rc))) return rc;
  long count = 0;
  rc = ForEachProfile([&count](const unsigned char* p) {
    if (layout::GetU32(p, pr::kIndexQueueDate) == 0) return 0;
    uint32_t doc = layout::GetU32(p, pr::kDocNumber);
    if (int r = StoreWriteBegin()) return r;
    if (int r = StoreWriteEnd(TextIndexPut(doc))) return r;
    ++count;
    return 0;
  });
  if (indexed) *indexed = count;
  if (rc == 0) rc = EngCommit();
  return rc;
}

// Every file named by a profile or its version records.
static int CollectNamedFiles(NamedFiles* named) {
  return ForEachProfile([&](const unsigned char* p) {
    uint32_t doc = layout::GetU32(p, pr::kDocNumber);
    std::string loc = layout::TextString(p, pr::kLocation);
    std::string file = layout::TextString(p, pr::kFile);
    if (!file.empty()) named->Add(loc, file);
    namespace vr = layout::version;
    int current = layout::GetU16(p, pr::kVersionNumber);
    for (int v = 1; v <= current; ++v) {
      unsigned char key[vr::kSize] = {};
      unsigned char rec[vr::kSize];
      layout::PutU32(key, vr::kDocNumber, doc);
      layout::PutU16(key, vr::kVersion, static_cast<uint16_t>(v));
      if (StoreGet(kTabVersion, 1, key, rec) == 0)
        named->Add(loc, layout::TextString(rec, vr::kFile));
    }
    return 0;
  });
}

int EngListStrayFiles(void (*report)(void* ctx, const char* text), void* ctx) {
  ApiCall call;
  StoreClearError();
  if (!StoreIsOpen()) return StoreFail(kEngFileNotOpen);
  if (!report) return StoreFail(kEngInvalidParam);
  NamedFiles named;
  if (int rc = CollectNamedFiles(&named)) return rc;
  int root_rc = 0;
  const StorageRoot* root = StorageSessionRoot(&root_rc);
  if (!root) return OamResult(root_rc);
  StrayWalk walk{report, ctx, &named, 0};
  g_stray = &walk;
  nftw(root->path().c_str(), StrayVisit, 16, FTW_PHYS);
  g_stray = nullptr;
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
  int rc = ForEachProfile([&](const unsigned char* p) {
    if (layout::TextIs(p, pr::kStatus, external.c_str())) return 0;
    uint32_t doc = layout::GetU32(p, pr::kDocNumber);
    std::string loc = layout::TextString(p, pr::kLocation);
    std::string file = layout::TextString(p, pr::kFile);
    struct stat st;
    if (loc.empty() || file.empty()) {
      say("Document " + std::to_string(doc) + " has no Location or File");
      return 0;
    }
    std::string path = JoinStoragePath(loc, file);
    int current = layout::GetU16(p, pr::kVersionNumber);
    // A file that a program has yet to write is not missing.
    if (stat(path.c_str(), &st) != 0 && !FileAwaited(doc, current))
      say("Document " + std::to_string(doc) + ": file " + Native(path) + " is missing");
    namespace vr = layout::version;
    for (int v = 1; v < current; ++v) {
      unsigned char key[vr::kSize] = {};
      unsigned char rec[vr::kSize];
      layout::PutU32(key, vr::kDocNumber, doc);
      layout::PutU16(key, vr::kVersion, static_cast<uint16_t>(v));
      if (StoreGet(kTabVersion, 1, key, rec) != 0) continue;
      std::string vpath = JoinStoragePath(loc, layout::TextString(rec, vr::kFile));
      if (stat(vpath.c_str(), &st) != 0 && !FileAwaited(doc, v))
        say("Document " + std::to_string(doc) + " version " + std::to_string(v) + ": file " +
            Native(vpath) + " is missing");
    }
    return 0;
  });
  if (rc != 0) return rc;

  sqlite3_stmt* st = StorageStatement("SELECT rowid FROM doc_text ORDER BY rowid");
  if (!st) return -1;
  std::vector<uint32_t> indexed;
  while (sqlite3_step(st) == SQLITE_ROW)
    indexed.push_back(static_cast<uint32_t>(sqlite3_column_int64(st, 0)));
  sqlite3_reset(st);
  for (uint32_t doc : indexed) {
    unsigned char key[pr::kSize] = {};
    unsigned char rec[pr::kSize];
    layout::PutU32(key, pr::kDocNumber, doc);
    if (StoreGet(kTabProfile, 1, key, rec) != 0)
      say("Text index entry " + std::to_string(doc) + " has no profile");
  }

  int root_rc = 0;
  if (const StorageRoot* root = StorageSessionRoot(&root_rc)) {
    StrayWalk walk{report, ctx, nullptr, 0};
    g_stray = &walk;
    nftw(root->path().c_str(), StrayVisit, 16, FTW_PHYS);
    g_stray = nullptr;
    problems += walk.found;
  }
  return static_cast<int>(problems);
}
