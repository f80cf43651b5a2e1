// The dataset identity, the move records of documents copied in from other
// datasets, and the synced commit (qlwin/qlwin_move.h).
//
// Move records live in their own table:
//   moves(doc INTEGER PRIMARY KEY, source TEXT, source_doc INTEGER,
//         fingerprint BLOB, complete INTEGER, UNIQUE(source, source_doc))
// Two triggers tie a record to its profile: deleting the profile, or
// changing its number, removes the record in the same statement. A dataset
// on a server has it from its creation (qlwin/pg_schema.cc); one in
// dataset.db gets it with the first record written (the SQL below).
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
#include "qlwin/file_system_sync.h"
#include "qlwin/layout/profile.h"
#include "qlwin/qlwin.h"
#include "qlwin/storage_session.h"
#include "qlwin/store.h"

namespace {

constexpr const char* kSqliteMovesSchema =
    "CREATE TABLE IF NOT EXISTS moves (doc INTEGER PRIMARY KEY, source TEXT NOT NULL, "
    "source_doc INTEGER NOT NULL, fingerprint BLOB NOT NULL, complete INTEGER NOT NULL, "
    "UNIQUE (source, source_doc));\n"
    "CREATE TRIGGER IF NOT EXISTS moves_follow_delete AFTER DELETE ON profiles "
    "BEGIN DELETE FROM moves WHERE doc = old.id; END;\n"
    "CREATE TRIGGER IF NOT EXISTS moves_follow_number AFTER UPDATE OF id ON profiles "
    "WHEN new.id <> old.id BEGIN DELETE FROM moves WHERE doc = old.id; END;";

bool HasMovesTable() { return TheStore()->HasTable("moves"); }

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

// The stored identity into *id ("" when there is none). 0 or -1.
int ReadDatasetId(std::string* id) {
  Sql s("SELECT value FROM meta WHERE name = 'id'");
  int rc = s.Step("dataset identity");
  if (rc < 0) return -1;
  if (rc == kStoreRow) *id = s.Text(0);
  return 0;
}

}  // namespace

int EngDatasetId(char* out, int size, int create) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngDatasetId", &frc)) return frc;
  if (RequireOpen() != 0) return -1;
  if (out == nullptr || size < kDatasetIdSize) return StoreFail(kEngInvalidParam);
  std::string id;
  if (ReadDatasetId(&id) != 0) return -1;
  if (id.empty()) {
    if (!create) return StoreFail(kEngNotFound);
    std::string mine = NewDatasetId();
    if (mine.empty()) return StoreFail(kEngOwnText, "No random number for the dataset's identity.");
    // Another process may be giving the dataset its identity at the same
    // time (a read does not keep it out): the first one stored is the
    // dataset's, and the others take it.
    if (StoreWriteBeginSingle() != 0) return -1;
    int wr;
    {
      Sql w("INSERT INTO meta (name, value) VALUES ('id', ?1) ON CONFLICT(name) DO NOTHING");
      w.BindText(1, mine);
      wr = w.Run("dataset identity");
      if (wr == 0 && w.Changes() == 1) id = mine;
    }
    if (StoreWriteEnd(wr) != 0) return -1;
    if (id.empty() && ReadDatasetId(&id) != 0) return -1;
    if (id.empty()) return StoreFail(kEngOwnText, "The dataset's identity could not be stored.");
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
  if (!HasMovesTable()) rc = TheStore()->ExecDdl(kSqliteMovesSchema);
  if (rc == 0) {
    // The rows that clash on either key go: an earlier record of this
    // document, and an earlier copy's record of the same source document.
    Sql d("DELETE FROM moves WHERE doc = ?1 OR (source = ?2 AND source_doc = ?3)");
    d.BindInt(1, rec->doc);
    d.BindText(2, rec->source);
    d.BindInt(3, rec->sourceDoc);
    rc = d.Run("move records");
  }
  if (rc == 0) {
    Sql s("INSERT INTO moves (doc, source, source_doc, fingerprint, complete) "
          "VALUES (?1, ?2, ?3, ?4, ?5)");
    s.BindInt(1, rec->doc);
    s.BindText(2, rec->source);
    s.BindInt(3, rec->sourceDoc);
    s.BindBlob(4, rec->fingerprint, static_cast<size_t>(rec->fingerprintSize));
    s.BindInt(5, rec->complete ? 1 : 0);
    rc = s.Run("move records");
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
  Sql s("SELECT doc, fingerprint, complete FROM moves WHERE source = ?1 AND source_doc = ?2");
  s.BindText(1, source);
  s.BindInt(2, sourceDoc);
  int r = s.Step("move records");
  if (r < 0) return -1;
  if (r != kStoreRow) return StoreFail(kEngNotFound);
  *out = MoveRecord();
  out->doc = static_cast<uint32_t>(s.Int(0));
  std::snprintf(out->source, sizeof out->source, "%s", source);
  out->sourceDoc = sourceDoc;
  std::string_view fp = s.Bytes(1);
  size_t n = fp.size() > static_cast<size_t>(kMoveFingerprintMax) ? kMoveFingerprintMax : fp.size();
  if (n > 0) std::memcpy(out->fingerprint, fp.data(), n);
  out->fingerprintSize = static_cast<int>(n);
  out->complete = static_cast<int>(s.Int(2));
  return 0;
}

int EngPeekDocNumber(void* target) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngPeekDocNumber", &frc)) return frc;
  if (RequireOpen() != 0) return -1;
  if (target == nullptr) return StoreFail(kEngInvalidParam);
  // The same number EngNewDocNumber draws (qlwin/counters.cc), read only.
  int64_t n = 0;
  if (TheStore()->PeekDocNumber(&n) != 0) return -1;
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
  // in the system's cache (or the server's): the file systems that hold them
  // are flushed, and the server's log.
  return MakeCommittedWorkDurable();
}
