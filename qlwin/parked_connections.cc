// Connections kept ready after a close (see parked_connections.h). Runs
// under the engine lock, like every engine call.
#include "qlwin/parked_connections.h"

#include <sys/stat.h>

#include <vector>

#include "qlwin/engine.h"
#include "qlwin/storage_root.h"
#include "qlwin/store.h"
#include "qlwin/qlwin_move.h"

namespace {

constexpr size_t kMaxParked = 2;  // a move keeps its source and its destination

struct Parked {
  Engine* e;
  StorageRoot root;  // its storage root as it was at the close (maybe not open)
};
std::vector<Parked> g_parked;  // oldest first
bool g_keep = false;           // EngKeepClosedConnections

bool FileIdentity(const std::string& path, uint64_t* dev, uint64_t* ino) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  *dev = st.st_dev;
  *ino = st.st_ino;
  return true;
}

// What an open finds in a fresh Engine, apart from the connection and its
// prepared statements.
void ForgetDatasetState(Engine* e) {
  for (TableState& t : e->tables) t.cursor = Cursor();
  e->user.clear();
  e->in_group = false;
  e->depth = 0;
  e->pending_activity.clear();
  e->pending_marks.clear();
  e->lost_detail = 0;
  e->lost_text.clear();
  e->activity_mark = 0;
  e->group_writes = 0;
  e->batch = false;
  e->after_commit.clear();
  e->in_read = false;
  e->counter_seen = -1;
  e->my_locks.clear();
}

}  // namespace

void NoteConnectionFile(Engine* e, const std::string& dbpath) {
  if (!FileIdentity(dbpath, &e->file_dev, &e->file_ino)) e->file_dev = e->file_ino = 0;
}

bool ParkConnection(Engine* e) {
  // Only a connection that holds nothing: no transaction, no operation, a
  // file it knows.
  if (!g_keep || e->store == nullptr || e->store->InTransaction() || e->depth > 0 ||
      e->in_group || e->file_ino == 0)
    return false;
  e->store->EndWalks(true);
  // e is still the open dataset here. Read-only lasts until the close (a
  // dry run sets it again at every open).
  if (e->store->SetReadOnly(false) != 0) return false;
  Parked p{e, StorageRoot()};
  p.root.Open(StoreStorageRoot());
  ForgetDatasetState(e);
  g_parked.push_back(std::move(p));
  if (g_parked.size() > kMaxParked) {
    CloseConnection(g_parked.front().e);
    g_parked.erase(g_parked.begin());
  }
  return true;
}

Engine* TakeParkedConnection(const std::string& dir, const std::string& dbpath) {
  for (size_t i = 0; i < g_parked.size(); ++i) {
    Engine* e = g_parked[i].e;
    if (e->dir != dir) continue;
    g_parked.erase(g_parked.begin() + static_cast<long>(i));
    uint64_t dev = 0, ino = 0;
    if (FileIdentity(dbpath, &dev, &ino) && dev == e->file_dev && ino == e->file_ino) return e;
    CloseConnection(e);  // another file is at the path now
    return nullptr;
  }
  return nullptr;
}

void CloseConnection(Engine* e) { delete e; }

void CloseParkedConnections() {
  for (Parked& p : g_parked) CloseConnection(p.e);
  g_parked.clear();
}

int StatParkedStoredFile(const std::string& path, struct stat* st) {
  int rc = kStorageOutsideRoot;
  for (const Parked& p : g_parked) {
    if (!p.root.is_open()) continue;
    rc = p.root.StatStored(path, false, st);
    if (rc != kStorageOutsideRoot) return rc;
  }
  return rc;
}

int OpenParkedStoredFile(const std::string& path, int* fd) {
  int rc = kStorageOutsideRoot;
  for (const Parked& p : g_parked) {
    if (!p.root.is_open()) continue;
    rc = p.root.OpenStoredFile(path, fd);
    if (rc != kStorageOutsideRoot) return rc;
  }
  return rc;
}

int ParkedConnectionCount() { return static_cast<int>(g_parked.size()); }

void EngKeepClosedConnections(int keep) {
  ApiCall call;
  g_keep = keep != 0;
  if (!g_keep) CloseParkedConnections();
}
