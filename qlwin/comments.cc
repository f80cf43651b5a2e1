// Comments: one text per document, with an edit lock.
//
// EngGetComment mode 1 takes the lock for this process; EngAddComment
// writes the text and gives the lock back; closing the dataset gives back
// every lock the process still holds. Where the lock is kept is the back
// end's business (qlwin/store_backend.h): a lock whose holder no longer runs
// (the process ended or crashed, its machine went away) counts as free, so a
// crashed run never leaves a comment locked for good.
#include <cstring>
#include <string>

#include "qlwin/layout/profile.h"
#include "qlwin/qlwin.h"
#include "qlwin/qlwin_admin.h"
#include "qlwin/engine.h"
#include "qlwin/fault.h"
#include "qlwin/store.h"
#include "qlwin/storage_hooks.h"

void (*g_after_comment_read)(uint32_t doc) = nullptr;

namespace {

// What a comment row says about the edit lock.
enum class LockState { kFree, kMine, kOther };

LockState StateOf(uint32_t doc, const std::string& stored) {
  switch (TheStore()->CommentLockHolder(doc, stored)) {
    case LockHolder::kThisProcess: return LockState::kMine;
    case LockHolder::kOther: return LockState::kOther;
    case LockHolder::kNone: break;
  }
  return LockState::kFree;
}

// 1 when the profile exists, 0 when not, -1 on failure.
int ProfileExists(uint32_t doc) {
  const TableDef& t = *FindTable(kTabProfile);
  return TheStore()->RecordExists(t, doc);
}

// Reads text and lock of doc's comment row. 0 found, 1 no row, -1 error.
int ReadRow(uint32_t doc, std::string* text, std::string* lock) {
  Sql s("SELECT text, lock FROM comments WHERE doc = ?1");
  s.BindInt(1, doc);
  int rc = s.Step("comment");
  if (rc < 0) return -1;
  if (rc != kStoreRow) return 1;
  *text = s.Text(0);
  *lock = s.Text(1);
  return 0;
}

void CopyOut(const std::string& text, char* buffer, int size) {
  if (size <= 0) return;
  size_t n = text.size();
  if (n > static_cast<size_t>(size - 1)) n = size - 1;
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

int PutText(uint32_t doc, const char* text, const std::string& lock) {
  if (*text == '\0' && lock.empty()) {
    Sql s("DELETE FROM comments WHERE doc = ?1");
    s.BindInt(1, doc);
    return s.Run("comment");
  }
  Sql s("INSERT INTO comments(doc, text, lock) VALUES (?1, ?2, ?3) "
        "ON CONFLICT(doc) DO UPDATE SET text = excluded.text, lock = excluded.lock");
  s.BindInt(1, doc);
  s.BindBlob(2, text, std::strlen(text));
  if (lock.empty())
    s.BindNull(3);
  else
    s.BindText(3, lock);
  return s.Run("comment");
}

}  // namespace

int EngGetComment(uint32_t doc, char* buffer, int mode, int size) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngGetComment", &frc)) return frc;
  if (RequireOpen() != 0) return -1;
  if (buffer == nullptr || size <= 0 || (mode != 0 && mode != 1)) return StoreFail(kEngInvalidParam);
  buffer[0] = '\0';
  if (mode == 0) {
    int exists = ProfileExists(doc);
    if (exists <= 0) return exists < 0 ? -1 : StoreFail(kEngNotFound);
    std::string text, lock;
    int r = ReadRow(doc, &text, &lock);
    if (r < 0) return r;
    CopyOut(text, buffer, size);
    return 0;
  }
  if (StoreWriteBegin() != 0) return -1;
  std::string text, lock;
  int rc = 0;
  int exists = ProfileExists(doc);
  if (exists <= 0) {
    rc = exists < 0 ? -1 : StoreFail(kEngNotFound);
  } else {
    int r = ReadRow(doc, &text, &lock);
    if (r < 0) {
      rc = r;
    } else {
      CopyOut(text, buffer, size);
      if (g_after_comment_read != nullptr) g_after_comment_read(doc);
      switch (StateOf(doc, lock)) {
        case LockState::kOther: rc = StoreFail(kEngCommentInUse); break;
        case LockState::kMine: rc = StoreFail(kEngCommentPrevious); break;
        case LockState::kFree: {
          std::string stored;
          int taken = TheStore()->TakeCommentLock(doc, &stored);
          if (taken < 0) {
            rc = -1;
          } else if (taken == 0) {
            rc = StoreFail(kEngCommentInUse);
          } else {
            // The text is read again now that the lock is ours: on a server
            // the group does not keep others out between the first read and
            // the take, and whoever held the lock may have stored a new text
            // and let go of it meanwhile (editing the first read's text
            // would undo theirs).
            std::string again;
            r = ReadRow(doc, &text, &again);
            if (r < 0) rc = r;
            else if (r == 1) text.clear();
            CopyOut(text, buffer, size);
            if (rc == 0 && !stored.empty()) rc = PutText(doc, text.c_str(), stored);
          }
          break;
        }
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
  int exists = ProfileExists(doc);
  if (exists <= 0) {
    rc = exists < 0 ? -1 : StoreFail(kEngNotFound);
  } else {
    int r = ReadRow(doc, &old, &lock);
    if (r < 0) {
      rc = r;
    } else {
      switch (StateOf(doc, r == 1 ? std::string() : lock)) {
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
  if (rc == 0) {
    TheEngine()->my_locks.erase(doc);
    TheStore()->CommentStored(doc);
  }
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
  if (TheStore() == nullptr) return -1;
  std::string lock;
  return ReadRow(doc, text, &lock) < 0 ? -1 : 0;
}

int EngNextComment(uint32_t after, uint32_t* doc, char* text, size_t size) {
  ApiCall call;
  if (RequireOpen() != 0) return -1;
  if (doc == nullptr || text == nullptr || size == 0) return StoreFail(kEngInvalidParam);
  Sql s("SELECT doc, text FROM comments WHERE doc > ?1 AND length(text) > 0 "
        "ORDER BY doc LIMIT 1");
  s.BindInt(1, after);
  int rc = s.Step("comment");
  if (rc < 0) return -1;
  if (rc != kStoreRow) return StoreFail(kEngNoNext);
  *doc = static_cast<uint32_t>(s.Int(0));
  CopyOut(s.Text(1), text, static_cast<int>(size > 0x7fffffff ? 0x7fffffff : size));
  return 0;
}
