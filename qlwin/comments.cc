// Comments: one text per document, with an edit lock.
//
// EngGetComment mode 1 takes the lock for this process; EngAddComment
// writes the text and gives the lock back; closing the dataset gives back
// every lock the process still holds. A lock names its holder as
// "boot id/pid/process start time"; a lock whose holder no longer runs (the
// process ended or crashed, or the machine restarted) counts as free, so a
// crashed run never leaves a comment locked for good. The dataset lives on
// one machine (SQLite's write-ahead log needs shared memory), so the holder
// can always be checked.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "qlwin/layout/profile.h"
#include "qlwin/qlwin.h"
#include "qlwin/qlwin_admin.h"
#include "qlwin/engine.h"
#include "qlwin/fault.h"
#include "qlwin/store.h"
#include "qlwin/storage_hooks.h"

namespace {

std::string BootId() {
  std::ifstream in("/proc/sys/kernel/random/boot_id");
  std::string id;
  std::getline(in, id);
  return id;
}

// Start time of a process in clock ticks since boot ("" when it does not run).
std::string StartTime(long pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return "";
  // Field 22; the command name (field 2) may hold blanks, so count after its ')'.
  size_t p = stat.rfind(')');
  if (p == std::string::npos) return "";
  std::istringstream rest(stat.substr(p + 2));
  std::string field;
  for (int i = 3; i <= 22 && rest >> field; ++i) {
  }
  return field;
}

// What a comment row says about the edit lock.
enum class LockState { kFree, kMine, kOther };

LockState StateOf(const std::string& owner) {
  if (owner.empty()) return LockState::kFree;
  if (owner == TheEngine()->lock_owner) return LockState::kMine;
  return LockOwnerAlive(owner) ? LockState::kOther : LockState::kFree;
}

bool ProfileExists(uint32_t doc) {
  sqlite3_stmt* s = Stmt("SELECT 1 FROM profiles WHERE id = ?1");
  sqlite3_bind_int64(s, 1, doc);
  bool found = sqlite3_step(s) == SQLITE_ROW;
  sqlite3_reset(s);
  return found;
}

// Reads text and lock of doc's comment row. 0 found, 1 no row, -1 error.
int ReadRow(uint32_t doc, std::string* text, std::string* lock) {
  sqlite3_stmt* s = Stmt("SELECT text, lock FROM comments WHERE doc = ?1");
  sqlite3_bind_int64(s, 1, doc);
  int rc = sqlite3_step(s);
  if (rc == SQLITE_ROW) {
    const void* t = sqlite3_column_blob(s, 0);
    text->assign(t != nullptr ? static_cast<const char*>(t) : "", sqlite3_column_bytes(s, 0));
    const unsigned char* l = sqlite3_column_text(s, 1);
    lock->assign(l != nullptr ? reinterpret_cast<const char*>(l) : "");
    sqlite3_reset(s);
    return 0;
  }
  sqlite3_reset(s);
  return rc == SQLITE_DONE ? 1 : StoreSqlFail(rc, "comment");
}

void CopyOut(const std::string& text, char* buffer, int size) {
  if (size <= 0) return;
  size_t n = text.size();
  if (n > static_cast<size_t>(size - 1)) n = size - 1;
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

int PutText(uint32_t doc, const char* text, const std::string& lock) {
  sqlite3_stmt* s;
  if (*text == '\0' && lock.empty()) {
    s = Stmt("DELETE FROM comments WHERE doc = ?1");
    sqlite3_bind_int64(s, 1, doc);
  } else {
    s = Stmt("INSERT INTO comments(doc, text, lock) VALUES (?1, ?2, ?3) "
             "ON CONFLICT(doc) DO UPDATE SET text = excluded.text, lock = excluded.lock");
    sqlite3_bind_int64(s, 1, doc);
    sqlite3_bind_blob(s, 2, text, static_cast<int>(std::strlen(text)), SQLITE_TRANSIENT);
    if (lock.empty())
      sqlite3_bind_null(s, 3);
    else
      sqlite3_bind_text(s, 3, lock.c_str(), -1, SQLITE_TRANSIENT);
  }
  int rc = sqlite3_step(s);
  sqlite3_reset(s);
  return rc == SQLITE_DONE ? 0 : StoreSqlFail(rc, "comment");
}

}  // namespace

std::string ProcessLockOwner() {
  long pid = static_cast<long>(getpid());
  return BootId() + "/" + std::to_string(pid) + "/" + StartTime(pid);
}

bool LockOwnerAlive(const std::string& owner) {
  size_t a = owner.find('/');
  size_t b = owner.find('/', a == std::string::npos ? 0 : a + 1);
  if (a == std::string::npos || b == std::string::npos) return false;
  if (owner.substr(0, a) != BootId()) return false;  // the machine restarted since
  long pid = std::strtol(owner.c_str() + a + 1, nullptr, 10);
  std::string start = StartTime(pid);
  return !start.empty() && start == owner.substr(b + 1);
}

int EngGetComment(uint32_t doc, char* buffer, int mode, int size) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngGetComment", &frc)) return frc;
  if (RequireOpen() != 0) return -1;
  if (buffer == nullptr || size <= 0 || (mode != 0 && mode != 1)) return StoreFail(kEngInvalidParam);
  buffer[0] = '\0';
  if (mode == 0) {
    if (!ProfileExists(doc)) return StoreFail(kEngNotFound);
    std::string text, lock;
    int r = ReadRow(doc, &text, &lock);
    if (r < 0) return r;
    CopyOut(text, buffer, size);
    return 0;
  }
  if (StoreWriteBegin() != 0) return -1;
  std::string text, lock;
  int rc = 0;
  if (!ProfileExists(doc)) {
    rc = StoreFail(kEngNotFound);
  } else {
    int r = ReadRow(doc, &text, &lock);
    if (r < 0) {
      rc = r;
    } else {
      CopyOut(text, buffer, size);
      switch (StateOf(lock)) {
        case LockState::kOther: rc = StoreFail(kEngCommentInUse); break;
        case LockState::kMine: rc = StoreFail(kEngCommentPrevious); break;
        case LockState::kFree: rc = PutText(doc, text.c_str(), TheEngine()->lock_owner); break;
      }
    }
  }
  rc = StoreWriteEnd(rc);
  if (rc == 0) TheEngine()->my_locks.insert(doc);
  if (rc != 0 && EngGetLastError() == kEngCommentInUse) buffer[0] = '\0';
  return rc;
}

int EngAddComment(uint32_t doc, const char* text) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngAddComment", &frc)) return frc;
  if (RequireOpen() != 0) return -1;
  if (text == nullptr) return StoreFail(kEngInvalidParam);
  if (StoreWriteBegin() != 0) return -1;
  std::string old, lock;
  int rc = 0;
  if (!ProfileExists(doc)) {
    rc = StoreFail(kEngNotFound);
  } else {
    int r = ReadRow(doc, &old, &lock);
    if (r < 0) {
      rc = r;
    } else {
      switch (StateOf(r == 1 ? std::string() : lock)) {
        case LockState::kOther: rc = StoreFail(kEngCommentInUse); break;
        case LockState::kFree: rc = StoreFail(kEngCommentWrong); break;
        case LockState::kMine: rc = PutText(doc, text, std::string()); break;
      }
    }
  }
  if (rc == 0) {
    unsigned char prof[573];
    unsigned char key[573] = {};
    layout::PutU32(key, layout::profile::kDocNumber, doc);
    uint16_t version = StoreGet(kTabProfile, 1, key, prof) == 0
                           ? layout::GetU16(prof, layout::profile::kVersionNumber)
                           : 0;
    rc = WriteActivity(doc, "Comment changed", version);
    if (rc == 0) StorageOnProfileChanged(doc);
  }
  rc = StoreWriteEnd(rc);
  if (rc == 0) TheEngine()->my_locks.erase(doc);
  return rc;
}

int EngRawPutComment(uint32_t doc, const char* text) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngRawPutComment", &frc)) return frc;
  if (RequireOpen() != 0) return -1;
  if (text == nullptr) return StoreFail(kEngInvalidParam);
  if (StoreWriteBegin() != 0) return -1;
  int rc = PutText(doc, text, std::string());
  if (rc == 0) StorageOnProfileChanged(doc);
  return StoreWriteEnd(rc);
}

int StoreGetComment(uint32_t doc, std::string* text) {
  text->clear();
  if (StoreDb() == nullptr) return -1;
  std::string lock;
  return ReadRow(doc, text, &lock) < 0 ? -1 : 0;
}

int EngNextComment(uint32_t after, uint32_t* doc, char* text, size_t size) {
  ApiCall call;
  if (RequireOpen() != 0) return -1;
  if (doc == nullptr || text == nullptr || size == 0) return StoreFail(kEngInvalidParam);
  sqlite3_stmt* s = Stmt("SELECT doc, text FROM comments WHERE doc > ?1 AND length(text) > 0 "
                         "ORDER BY doc LIMIT 1");
  sqlite3_bind_int64(s, 1, after);
  int rc = sqlite3_step(s);
  int result = 0;
  if (rc == SQLITE_ROW) {
    *doc = static_cast<uint32_t>(sqlite3_column_int64(s, 0));
    const void* t = sqlite3_column_blob(s, 1);
    CopyOut(std::string(t != nullptr ? static_cast<const char*>(t) : "", sqlite3_column_bytes(s, 1)),
            text, static_cast<int>(size > 0x7fffffff ? 0x7fffffff : size));
  } else {
    result = rc == SQLITE_DONE ? StoreFail(kEngNoNext) : StoreSqlFail(rc, "comment");
  }
  sqlite3_reset(s);
  return result;
}
