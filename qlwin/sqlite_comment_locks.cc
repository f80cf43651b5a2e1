// Comment edit locks of the SQLite back end: the lock is the comment row's
// lock column, written in the write group, naming its holder as
// "boot id/pid/process start time". A lock whose holder no longer runs (the
// process ended or crashed, or the machine restarted) counts as free, so a
// crashed run never leaves a comment locked for good. The dataset lives on
// one machine (SQLite's write-ahead log needs shared memory), so the holder
// can always be checked.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "qlwin/sqlite_backend.h"
#include "qlwin/store.h"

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

bool LockOwnerAlive(const std::string& owner) {
  size_t a = owner.find('/');
  size_t b = owner.find('/', a == std::string::npos ? 0 : a + 1);
  if (a == std::string::npos || b == std::string::npos) return false;
  if (owner.substr(0, a) != BootId()) return false;  // the machine restarted since
  long pid = std::strtol(owner.c_str() + a + 1, nullptr, 10);
  std::string start = StartTime(pid);
  return !start.empty() && start == owner.substr(b + 1);
}

}  // namespace

std::string ProcessLockOwner() {
  long pid = static_cast<long>(getpid());
  return BootId() + "/" + std::to_string(pid) + "/" + StartTime(pid);
}

LockHolder SqliteBackend::CommentLockHolder(uint32_t, std::string_view stored) {
  if (stored.empty()) return LockHolder::kNone;
  if (stored == lock_owner_) return LockHolder::kThisProcess;
  return LockOwnerAlive(std::string(stored)) ? LockHolder::kOther : LockHolder::kNone;
}

int SqliteBackend::TakeCommentLock(uint32_t, std::string* stored) {
  *stored = lock_owner_;
  return 1;
}

// Inside a write operation of the engine's close.
void SqliteBackend::ReleaseCommentLocks(const std::set<uint32_t>& docs) {
  StoreStatement* s = Statement("UPDATE comments SET lock = NULL WHERE doc = ?1 AND lock = ?2");
  if (s == nullptr) return;
  for (uint32_t doc : docs) {
    s->BindInt(1, doc);
    s->BindText(2, lock_owner_);
    s->Step("comment");
    s->Reset();
  }
}
