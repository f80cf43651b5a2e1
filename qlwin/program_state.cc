// State that programs keep in the dataset between runs (qlwin/qlwin_admin.h):
// the table program_state, created by the first write (older datasets lack it).
#include <cstring>
#include <string>

#include "qlwin/qlwin.h"
#include "qlwin/qlwin_admin.h"
#include "qlwin/engine.h"
#include "qlwin/fault.h"
#include "qlwin/store.h"

namespace {

constexpr const char* kCreate =
    "CREATE TABLE IF NOT EXISTS program_state (name TEXT PRIMARY KEY, value BLOB NOT NULL)";

// The stored value of name: 1 found, 0 none, -1 failed (recorded).
int ReadState(const char* name, std::string* value) {
  Sql s("SELECT value FROM program_state WHERE name = ?1");
  if (!s) {
    // No such table yet (a dataset made before it): nothing was ever stored.
    char text[200];
    EngGetErrorText(text, sizeof text);
    if (std::strstr(text, "no such table") != nullptr) {
      StoreClearError();
      return 0;
    }
    return -1;
  }
  s.BindText(1, name);
  int rc = s.Step("program state");
  if (rc < 0) return -1;
  if (rc != kStoreRow) return 0;
  *value = s.Text(0);
  return 1;
}

// Runs fn (the write) in a group of its own, committed durably (synced).
int DurableWrite(int (*fn)(const char*, const char*, const char*), const char* name,
                 const char* expected, const char* value) {
  if (EngCommit() != 0) return -1;  // what was written before goes first, as it was
  if (TheStore()->SetNextCommitDurable(true) != 0) return -1;
  if (StoreWriteBegin() != 0) {
    TheStore()->SetNextCommitDurable(false);
    return -1;
  }
  // A refused or failed write takes its group (this write alone) with it.
  int rc = StoreWriteEnd(fn(name, expected, value));
  if (rc == 0) rc = EngCommit();
  int saved = EngGetLastError();
  int prc = TheStore()->SetNextCommitDurable(false);
  if (rc == 0 && prc != 0) return -1;
  if (rc != 0) StoreFail(saved);
  return rc;
}

// Inside the write: compare, then store. 0 or -1.
int CompareAndStore(const char* name, const char* expected, const char* value) {
  if (TheStore()->ExecDdl(kCreate) != 0) return -1;
  // The comparison is part of the write, so that two processes that read the
  // same state cannot both store theirs (a server's transactions do not hold
  // a write lock from their first read, as SQLite's do).
  Sql s(expected == nullptr
            ? "INSERT INTO program_state(name, value) VALUES (?1, ?2) ON CONFLICT(name) DO NOTHING"
            : "UPDATE program_state SET value = ?2 WHERE name = ?1 AND value = ?3");
  s.BindText(1, name);
  s.BindBlob(2, value, std::strlen(value));
  if (expected != nullptr) s.BindBlob(3, expected, std::strlen(expected));
  if (s.Run("program state") != 0) return -1;
  if (s.Changes() != 1) return StoreFail(kEngChangedByOther);
  return 0;
}

}  // namespace

int EngGetProgramState(const char* name, char* out, size_t size) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngGetProgramState", &frc)) return frc;
  if (RequireOpen() != 0) return -1;
  if (name == nullptr || out == nullptr || size == 0) return StoreFail(kEngInvalidParam);
  std::string value;
  int found = ReadState(name, &value);
  if (found < 0) return -1;
  if (found == 0) return StoreFail(kEngNotFound);
  if (value.size() >= size) return StoreFail(kEngInvalidParam);
  std::memcpy(out, value.data(), value.size());
  out[value.size()] = '\0';
  return 0;
}

int EngPutProgramState(const char* name, const char* expected, const char* value) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngPutProgramState", &frc)) return frc;
  if (RequireOpen() != 0) return -1;
  if (name == nullptr || value == nullptr) return StoreFail(kEngInvalidParam);
  if (TheEngine()->batch) return StoreFail(kEngInvalidParam);
  return DurableWrite(CompareAndStore, name, expected, value);
}
