// Comment edit locks on the server: advisory locks of the session, keyed by
// the dataset's lock space (a number of its own, in meta) and the document
// number. The server frees them with the session: when the process ends or
// crashes, its connection goes, and when its machine goes away the server
// notices through TCP keepalive (qlwin/pg_connection.cc sets it up). So a
// lock never outlives its holder, on any machine.
//
// A lock taken in a write group is given back once the group has committed
// the new text, so that nobody reads the old text as free to edit.
#include <cstdint>

#include "qlwin/pg_backend.h"
#include "qlwin/store.h"

LockHolder PgBackend::CommentLockHolder(uint32_t doc, std::string_view) {
  if (held_.count(doc) != 0) return LockHolder::kThisProcess;
  // Stored by this group and given back at its commit: free, as far as
  // this process goes (others see the lock until then).
  for (uint32_t d : release_at_commit_)
    if (d == doc) return LockHolder::kNone;
  StoreStatement* s = Statement(
      "SELECT 1 FROM pg_locks WHERE locktype = 'advisory' AND objsubid = 2 AND classid = ?1 "
      "AND objid = ?2 AND database = (SELECT oid FROM pg_database WHERE datname = current_database())");
  s->BindInt(1, lock_space_);
  s->BindInt(2, doc);
  int r = s->Step("comment lock");
  s->Reset();
  // When it cannot be told, the comment counts as another's: nothing is
  // written over a lock that may be held.
  return r == kStoreDone ? LockHolder::kNone : LockHolder::kOther;
}

int PgBackend::TakeCommentLock(uint32_t doc, std::string* stored) {
  // Given back by this group but not yet committed: still this session's.
  for (auto it = release_at_commit_.begin(); it != release_at_commit_.end(); ++it) {
    if (*it != doc) continue;
    release_at_commit_.erase(it);
    held_.insert(doc);
    stored->clear();
    return 1;
  }
  StoreStatement* s = Statement("SELECT pg_try_advisory_lock(?1, ?2)");
  s->BindInt(1, lock_space_);
  s->BindInt(2, static_cast<int32_t>(doc));
  int r = s->Step("comment lock");
  bool taken = r == kStoreRow && s->Int(0) != 0;
  s->Reset();
  if (r < 0) return -1;
  if (!taken) return 0;
  held_.insert(doc);
  stored->clear();  // the row's lock column stays empty: the server keeps the lock
  return 1;
}

void PgBackend::CommentStored(uint32_t doc) {
  if (held_.erase(doc) == 0) return;
  if (in_txn_) {
    release_at_commit_.push_back(doc);
    return;
  }
  StoreStatement* s = Statement("SELECT pg_advisory_unlock(?1, ?2)");
  s->BindInt(1, lock_space_);
  s->BindInt(2, static_cast<int32_t>(doc));
  s->Step("comment lock");
  s->Reset();
}
