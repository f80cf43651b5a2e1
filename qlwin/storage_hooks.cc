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
//   A file that another document's profile or version record names (two
//   Locations edited to one place) is never removed: it is looked up when
//   the delete runs (and the delete says so) and again right after the
//   commit. Only files inside the storage root are removed; an External
//   document's file is never touched.
#include "qlwin/storage_hooks.h"

#include <unistd.h>

#include <set>
#include <vector>

#include "qlwin/layout/profile.h"
#include "qlwin/layout/version.h"
#include "qlwin/qlwin.h"
#include "qlwin/awaited_files.h"
#include "qlwin/docpath_rule.h"
#include "qlwin/engine.h"
#include "qlwin/import_marks.h"
#include "qlwin/storage_names.h"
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

// Whether a record of a document other than doc names the stored file
// `path`: 1 (*who), 0, or -1 (outside the root, or it could not be told).
int NamedByOther(const StorageRoot& root, const std::string& path, uint32_t doc, uint32_t* who) {
  int dir = -1;
  std::string name;
  if (root.OpenTargetDir(path, &dir, &name) != 0) return -1;  // outside: not ours
  DirIdentity id;
  int named = DirIdentityOfFd(dir, &id) == 0 ? StorageWhoNames(id, name, doc, who) : -1;
  close(dir);
  return named;
}

// After the commit of the delete: the files nobody names now.
void RemoveStoredFiles(const std::vector<std::string>& files) {
  int rc = 0;
  const StorageRoot* root = StorageSessionRoot(&rc);
  if (!root) return;
  for (const std::string& path : files) {
    uint32_t who = 0;
    if (NamedByOther(*root, path, 0, &who) != 0) continue;
    int dir = -1;
    std::string name;
    if (root->OpenTargetDir(path, &dir, &name) != 0) continue;
    unlinkat(dir, name.c_str(), 0);
    close(dir);
  }
}

}  // namespace

int StorageOnOpen() {
  StorageSessionSettingsChanged();  // a new dataset: nothing read before holds
  if (int rc = ImportMarksCreateSchema()) return rc;
  return AwaitedFilesCreateSchema();
}

int StorageOnProfileDelete(uint32_t doc, const void* profile, std::string* kept) {
  if (int rc = TextIndexRemove(doc)) return rc;
  namespace pr = layout::profile;
  if (layout::TextIs(profile, pr::kStatus, StorageSessionStrings().external.c_str())) return 0;
  int rc = 0;
  const StorageRoot* root = StorageSessionRoot(&rc);
  std::vector<std::string> files;
  for (const std::string& path : StoredFiles(doc, profile)) {
    uint32_t who = 0;
    int named = root ? NamedByOther(*root, path, doc, &who) : -1;
    if (named == 0) {
      files.push_back(path);
    } else if (named == 1 && kept) {
      if (!kept->empty()) *kept += " ";
      *kept += "File " + NativePath(path.c_str()) + " stays: document " + std::to_string(who) +
               " names it.";
    }
  }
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
