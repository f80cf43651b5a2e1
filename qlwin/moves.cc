// The dataset identity, the move records of documents copied in from other
// datasets, and the synced commit (qlwin/qlwin_move.h).
//
// Move records live in their own table, made by the first record written:
//   moves(doc INTEGER PRIMARY KEY, source TEXT, source_doc INTEGER,
//         fingerprint BLOB, complete INTEGER, UNIQUE(source, source_doc))
// Two triggers tie a record to its profile: deleting the profile, or
// changing its number, removes the record in the same statement.
#include "qlwin/qlwin_move.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "qlwin/engine.h"
#include "qlwin/fault.h"
#include "qlwin/layout/profile.h"
#include "qlwin/qlwin.h"
#include "qlwin/storage_session.h"
#include "qlwin/store.h"

namespace {

constexpr const char* kMovesSchema =
    "CREATE TABLE IF NOT EXISTS moves (doc INTEGER PRIMARY KEY, source TEXT NOT NULL, "
    "source_doc INTEGER NOT NULL, fingerprint BLOB NOT NULL, complete INTEGER NOT NULL, "
    "UNIQUE (source, source_doc));\n"
    "CREATE TRIGGER IF NOT EXISTS moves_follow_delete AFTER DELETE ON profiles "
    "BEGIN DELETE FROM moves WHERE doc = old.id; END;\n"
    "CREATE TRIGGER IF NOT EXISTS moves_follow_number AFTER UPDATE OF id ON profiles "
    "WHEN new.id <> old.id BEGIN DELETE FROM moves WHERE doc = old.id; END;";

bool HasMovesTable() {
  sqlite3_stmt* s = Stmt("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'moves'");
  bool has = s != nullptr && sqlite3_step(s) == SQLITE_ROW;
  if (s != nullptr) sqlite3_reset(s);
  return has;
}

bool ValidSource(const char* source) {
  if (source == nullptr) return false;
  size_t n = strnlen(source, kDatasetIdSize);
  return n > 0 && n < static_cast<size_t>(kDatasetIdSize);
}

std::string NewDatasetId() {
  unsigned char bytes[16];
  size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::string();
    got += static_cast<size_t>(n);
  }
  static const char kHex[] = "0123456789abcdef";
  std::string id;
  for (unsigned char b : bytes) {
    id += kHex[b >> 4];
    id += kHex[b & 15];
  }
  return id;
}

// Flushes every file system that holds one of the paths (each once). 0 or -1.
int SyncFileSystems(const std::vector<std::string>& paths) {
  std::vector<dev_t> done;
  for (const std::string& path : paths) {
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT) continue;  // no storage yet: nothing of it to sync
      return StoreFail(kEngIoError, "Could not open " + path + " to sync it: " + strerror(errno));
    }
    struct stat st;
    bool seen = false;
    if (fstat(fd, &st) == 0)
      for (dev_t d : done) seen = seen || d == st.st_dev;
    int rc = seen ? 0 : syncfs(fd);
    int err = errno;
    close(fd);
    if (rc != 0)
      return StoreFail(kEngIoError, "Could not sync the file system of " + path + ": " + strerror(err));
    if (!seen) done.push_back(st.st_dev);
  }
  return 0;
}

}  // namespace

int EngDatasetId(char* out, int size, int create) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngDatasetId", &frc)) return frc;
  if (RequireOpen() != 0) return -1;
  if (out == nullptr || size < kDatasetIdSize) return StoreFail(kEngInvalidParam);
  sqlite3_stmt* s = Stmt("SELECT value FROM meta WHERE name = 'id'");
  if (s == nullptr) return StoreSqlFail(SQLITE_ERROR, "dataset identity");
  std::string id;
  int rc = sqlite3_step(s);
  if (rc == SQLITE_ROW) id = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
  sqlite3_reset(s);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return StoreSqlFail(rc, "dataset identity");
  if (id.empty()) {
    if (!create) return StoreFail(kEngNotFound);
    id = NewDatasetId();
    if (id.empty()) return StoreFail(kEngOwnText, "No random number for the dataset's identity.");
    if (StoreWriteBeginSingle() != 0) return -1;
    sqlite3_stmt* w = Stmt("INSERT INTO meta (name, value) VALUES ('id', ?1)");
    sqlite3_bind_text(w, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    int wr = sqlite3_step(w);
    sqlite3_reset(w);
    if (StoreWriteEnd(wr == SQLITE_DONE ? 0 : StoreSqlFail(wr, "dataset identity")) != 0) return -1;
  }
  std::snprintf(out, static_cast<size_t>(size), "%s", id.substr(0, kDatasetIdSize - 1).c_str());
  return 0;
}

int EngPutMoveRecord(const MoveRecord* rec) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngPutMoveRecord", &frc)) return frc;
  if (RequireOpen() != 0) return -1;
  if (rec == nullptr || rec->doc == 0 || !ValidSource(rec->source) || rec->fingerprintSize < 0 ||
      rec->fingerprintSize > kMoveFingerprintMax)
    return StoreFail(kEngInvalidParam);
  unsigned char key[layout::profile::kSize] = {};
  layout::PutU32(key, layout::profile::kDocNumber, rec->doc);
  unsigned char profile[layout::profile::kSize];
  if (StoreGet(kTabProfile, 1, key, profile) != 0) return StoreFail(kEngNotFound);
  if (StoreWriteBegin() != 0) return -1;
  int rc = 0;
  if (!HasMovesTable()) {
    char* err = nullptr;
    int r = sqlite3_exec(StoreDb(), kMovesSchema, nullptr, nullptr, &err);
    sqlite3_free(err);
    if (r != SQLITE_OK) rc = StoreSqlFail(r, "move records");
  }
  if (rc == 0) {
    // REPLACE drops the rows that clash on either key: an earlier record of
    // this document, and an earlier copy's record of the same source document.
    sqlite3_stmt* s = Stmt(
        "INSERT OR REPLACE INTO moves (doc, source, source_doc, fingerprint, complete) "
        "VALUES (?1, ?2, ?3, ?4, ?5)");
    if (s == nullptr) {
      rc = StoreSqlFail(SQLITE_ERROR, "move records");
    } else {
      sqlite3_bind_int64(s, 1, rec->doc);
      sqlite3_bind_text(s, 2, rec->source, -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(s, 3, rec->sourceDoc);
      sqlite3_bind_blob(s, 4, rec->fingerprint, rec->fingerprintSize, SQLITE_TRANSIENT);
      sqlite3_bind_int(s, 5, rec->complete ? 1 : 0);
      int r = sqlite3_step(s);
      sqlite3_reset(s);
      if (r != SQLITE_DONE) rc = StoreSqlFail(r, "move records");
    }
  }
  return StoreWriteEnd(rc);
}

int EngFindMoveRecord(const char* source, uint32_t sourceDoc, MoveRecord* out) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngFindMoveRecord", &frc)) return frc;
  if (RequireOpen() != 0) return -1;
  if (!ValidSource(source) || out == nullptr) return StoreFail(kEngInvalidParam);
  if (!HasMovesTable()) return StoreFail(kEngNotFound);
  sqlite3_stmt* s = Stmt(
      "SELECT doc, fingerprint, complete FROM moves WHERE source = ?1 AND source_doc = ?2");
  if (s == nullptr) return StoreSqlFail(SQLITE_ERROR, "move records");
  sqlite3_bind_text(s, 1, source, -1, SQLITE_TRANSIENT);
  sqlite3_bind_int64(s, 2, sourceDoc);
  int r = sqlite3_step(s);
  int rc = 0;
  if (r == SQLITE_ROW) {
    *out = MoveRecord();
    out->doc = static_cast<uint32_t>(sqlite3_column_int64(s, 0));
    std::snprintf(out->source, sizeof out->source, "%s", source);
    out->sourceDoc = sourceDoc;
    int n = sqlite3_column_bytes(s, 1);
    if (n > kMoveFingerprintMax) n = kMoveFingerprintMax;
    if (n > 0) std::memcpy(out->fingerprint, sqlite3_column_blob(s, 1), static_cast<size_t>(n));
    out->fingerprintSize = n;
    out->complete = sqlite3_column_int(s, 2);
  } else {
    rc = r == SQLITE_DONE ? StoreFail(kEngNotFound) : StoreSqlFail(r, "move records");
  }
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  return rc;
}

int EngPeekDocNumber(void* target) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngPeekDocNumber", &frc)) return frc;
  if (RequireOpen() != 0) return -1;
  if (target == nullptr) return StoreFail(kEngInvalidParam);
  // The same number EngNewDocNumber draws (qlwin/counters.cc), read only.
  sqlite3_stmt* s = Stmt("SELECT max(value, (SELECT coalesce(max(id), 0) FROM profiles)) + 1 "
                         "FROM counters WHERE name = 'docnumber'");
  if (s == nullptr) return StoreSqlFail(SQLITE_ERROR, "counter");
  int r = sqlite3_step(s);
  int64_t n = r == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
  sqlite3_reset(s);
  if (r != SQLITE_ROW && r != SQLITE_DONE) return StoreSqlFail(r, "counter");
  if (n <= 0 || n > 0xFFFFFFFFLL)
    return StoreFail(kEngOwnText, "The dataset has no document number left to draw.");
  layout::PutU32(target, layout::Field{0, 4}, static_cast<uint32_t>(n));
  return 0;
}

int EngSyncCommit() {
  {
    ApiCall call;
    int frc;
    if (FaultCheck("EngSyncCommit", &frc)) return frc;
    if (RequireOpen() != 0) return -1;
  }
  if (EngCommit() != 0) return -1;
  ApiCall call;
  if (RequireOpen() != 0) return -1;
  // Under synchronous=FULL every commit and every stored copy was synced as
  // it was made. Otherwise the database's log and the new files are still
  // in the system's cache: the file systems that hold them are flushed.
  if (StorageDurableFiles()) return 0;
  return SyncFileSystems({StoreDatasetDir(), StoreStorageRoot()});
}
