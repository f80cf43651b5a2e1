// The storage code's side of the engine's hooks (qlwin/store.h,
// qlwin/storage_hooks.h).
//
// Deleting a profile and its files (invariant):
//   The database side (profile, comment, version records, text-index entry)
//   is removed inside the one delete operation; the stored files are removed
//   only after the write group holding that operation has committed
//   (StoreAfterCommit). So at every instant either the profile still exists
//   with all its files, or it is gone for good and its files are going: a
//   crash between the commit and the removal leaves at worst stray files in
//   the storage root (QLAdmin check lists files no profile names), never a
//   profile without its files; a rolled-back group removes no file.
//   Only files inside the storage root are removed; an External document's
//   file is never touched.
#include "qlwin/storage_hooks.h"

#include <unistd.h>

#include <set>
#include <vector>

#include "qlwin/layout/profile.h"
#include "qlwin/layout/version.h"
#include "qlwin/qlwin.h"
#include "qlwin/awaited_files.h"
#include "qlwin/docpath_rule.h"
#include "qlwin/storage_root.h"
#include "qlwin/storage_session.h"
#include "qlwin/store.h"
#include "qlwin/textindex.h"

namespace {

// Every stored file of the profile: the current one and each older version's.
std::vector<std::string> StoredFiles(uint32_t doc, const void* profile) {
  namespace pr = layout::profile;
  namespace vr = layout::version;
  std::vector<std::string> files;
  std::string loc = layout::TextString(profile, pr::kLocation);
  if (loc.empty()) return files;
  std::set<std::string> names;
  std::string current = layout::TextString(profile, pr::kFile);
  if (!current.empty()) names.insert(current);
  int versions = layout::GetU16(profile, pr::kVersionNumber);
  for (int v = 1; v <= versions; ++v) {
    unsigned char key[vr::kSize] = {};
    unsigned char rec[vr::kSize];
    layout::PutU32(key, vr::kDocNumber, doc);
    layout::PutU16(key, vr::kVersion, static_cast<uint16_t>(v));
    if (StoreGet(kTabVersion, 1, key, rec) != 0) continue;
    std::string name = layout::TextString(rec, vr::kFile);
    if (!name.empty()) names.insert(name);
  }
  for (const std::string& n : names) files.push_back(JoinStoragePath(loc, n));
  return files;
}

void RemoveStoredFiles(const std::vector<std::string>& files) {
  int rc = 0;
  const StorageRoot* root = StorageSessionRoot(&rc);
  if (!root) return;
  for (const std::string& path : files) {
    int dir = -1;
    std::string name;
    if (root->OpenTargetDir(path, &dir, &name) != 0) continue;  // outside: not ours
    unlinkat(dir, name.c_str(), 0);
    close(dir);
  }
}

}  // namespace

int StorageOnOpen(sqlite3* db) {
  StorageSessionSettingsChanged();  // a new dataset: nothing read before holds
  if (int rc = AwaitedFilesCreateSchema(db)) return rc;
  return TextIndexCreateSchema(db);
}

int StorageOnProfileDelete(uint32_t doc, const void* profile) {
  if (int rc = TextIndexRemove(doc)) return rc;
  namespace pr = layout::profile;
  if (layout::TextIs(profile, pr::kStatus, StorageSessionStrings().external.c_str())) return 0;
  std::vector<std::string> files = StoredFiles(doc, profile);
  if (!files.empty()) StoreAfterCommit([files] { RemoveStoredFiles(files); });
  return 0;
}

void StorageOnClose() { StorageSessionReset(); }

bool StorageCheckSetting(const std::string& name, const std::string& value, std::string* why) {
  StorageSessionSettingsChanged();  // about to change: read them again next time
  PathRuleKind kind;
  if (name == "location_rule") kind = PathRuleKind::Location;
  else if (name == "file_rule") kind = PathRuleKind::File;
  else return true;
  if (value.empty()) return true;  // the default rule
  PathRule rule;
  return ParsePathRule(value, kind, &rule, why);
}

void StorageOnProfileChanged(uint32_t doc) {
  if (TextIndexHas(doc)) TextIndexPut(doc);
}
