#include "qlwin/storage_names.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "qlwin/layout/profile.h"
#include "qlwin/qlwin.h"
#include "qlwin/storage_session.h"
#include "qlwin/store.h"

namespace {

namespace pr = layout::profile;

// Whether a Location names the directory dir, for the candidates of one
// look-up (a file's profile and its version record share their document's
// Location: it is looked at once).
class PlaceTest {
 public:
  explicit PlaceTest(const DirIdentity& dir) : dir_(dir) {}
  bool Is(const std::string& location) {
    if (!asked_ || location != last_) {
      std::string path = location.empty() ? std::string(".") : location;
      struct stat st;
      same_ = stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
              DirIdentity{st.st_dev, st.st_ino} == dir_;
      last_ = location;
      asked_ = true;
    }
    return same_;
  }

 private:
  DirIdentity dir_;
  std::string last_;
  bool asked_ = false;
  bool same_ = false;
};

// Runs the look-up sql with the name bound and calls fn(row) per row; fn
// returns true to stop. 0 when the rows ran out, 1 when fn stopped, -1 on
// error. The rows are read first: fn may read the dataset itself.
template <class Fn>
int EachRow(const char* sql, const std::string& name, Fn fn) {
  std::vector<std::pair<int64_t, std::string>> rows;
  {
    Sql st(sql);
    st.BindBlob(1, name.data(), name.size());
    int rc;
    while ((rc = st.Step("file names")) == kStoreRow) rows.emplace_back(st.Int(0), st.Text(1));
    if (rc < 0) return -1;
  }
  for (const auto& [id, rec] : rows)
    if (fn(id, rec)) return 1;
  return 0;
}

}  // namespace

int DirIdentityOfFd(int fd, DirIdentity* out) {
  struct stat st;
  if (fstat(fd, &st) != 0) return errno;
  *out = DirIdentity{st.st_dev, st.st_ino};
  return 0;
}

int StorageWhoNames(const DirIdentity& dir, const std::string& name, uint32_t except_doc,
                    uint32_t* who) {
  if (name.empty()) return 0;
  uint32_t found = 0;
  PlaceTest place(dir);
  int rc = EachRow("SELECT id, rec FROM profiles WHERE kf = ?1", name,
                   [&](int64_t, const std::string& row) {
    if (row.size() != pr::kSize) return false;
    const void* rec = row.data();
    uint32_t doc = layout::GetU32(rec, pr::kDocNumber);
    if (doc == except_doc && except_doc != 0) return false;
    if (!place.Is(layout::TextString(rec, pr::kLocation))) return false;
    found = doc;
    return true;
  });
  if (rc < 0) return -1;

  if (rc == 0) {
    bool failed = false;
    rc = EachRow("SELECT id, rec FROM versions WHERE kf = ?1", name,
                 [&](int64_t id, const std::string&) {
      uint32_t doc = static_cast<uint32_t>(id >> 16);
      if (doc == except_doc && except_doc != 0) return false;
      unsigned char key[pr::kSize] = {};
      unsigned char rec[pr::kSize];
      layout::PutU32(key, pr::kDocNumber, doc);
      if (StoreGet(kTabProfile, 1, key, rec) != 0) {
        // A version of a document that is gone names no place; any other
        // failure leaves the answer open.
        failed = EngGetLastError() != kEngNotFound;
        return failed;
      }
      if (!place.Is(layout::TextString(rec, pr::kLocation))) return false;
      found = doc;
      return true;
    });
    if (rc < 0 || failed) return -1;
  }
  if (rc == 1 && who) *who = found;
  return rc == 1 ? 1 : 0;
}
