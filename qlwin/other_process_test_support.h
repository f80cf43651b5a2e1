// For engine tests on either back end: another process that commits
// changes when told (RenamingProcess), and the server ending this process's
// session (CutServerConnection).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "qlwin/other_connection_test_support.h"
#include "qlwin/pg_backend.h"
#include "qlwin/qlwin.h"
#include "qlwin/layout/profile.h"

// Renames the profile doc (as stored now) to name with QL_update.
inline int RenameProfile(uint32_t doc, const char* name) {
  std::vector<unsigned char> rec(layout::profile::kSize, 0);
  layout::PutU32(rec.data(), layout::profile::kDocNumber, doc);
  if (EngGetEqual(kTabProfile, 1, rec.data()) != 0) return -1;
  std::vector<unsigned char> changed = rec;
  layout::PutText(changed.data(), layout::profile::kName, name);
  return QL_update(kTabProfile, rec.data(), changed.data());
}

// The other process: at each step it is told, it renames the step's
// profiles "theirs" in one write group, commits and says so. The caller's
// dataset is closed while it starts (the child opens its own with open).
class RenamingProcess {
 public:
  ~RenamingProcess() { Finish(); }

  // True when the child runs.
  bool Start(const std::function<int()>& open, const std::vector<std::vector<uint32_t>>& steps) {
    int down[2], up[2];
    if (pipe(down) != 0 || pipe(up) != 0) return false;
    child_ = fork();
    if (child_ == 0) {
      close(down[1]);
      close(up[0]);
      int rc = open() == 0 ? 0 : 10;
      char go;
      for (size_t i = 0; rc == 0 && i < steps.size(); ++i) {
        if (read(down[0], &go, 1) != 1) _exit(11);
        for (uint32_t doc : steps[i])
          if (RenameProfile(doc, "theirs") != 0) rc = 12;
        if (rc == 0 && EngCommit() != 0) rc = 13;
        if (write(up[1], rc == 0 ? "k" : "x", 1) != 1) rc = 14;
      }
      if (EngCloseDataset() != 0 && rc == 0) rc = 15;
      _exit(rc);
    }
    close(down[0]);
    close(up[1]);
    to_child_ = down[1];
    from_child_ = up[0];
    return child_ > 0;
  }

  // Lets it do its next step; true once it has committed.
  bool Step() {
    char done = 0;
    return write(to_child_, "g", 1) == 1 && read(from_child_, &done, 1) == 1 && done == 'k';
  }

  // Tells it to end and waits for it.
  void Finish() {
    if (child_ <= 0) return;
    close(to_child_);
    close(from_child_);
    int status;
    waitpid(child_, &status, 0);
    child_ = -1;
  }

 private:
  pid_t child_ = -1;
  int to_child_ = -1, from_child_ = -1;
};

// The server ends the open dataset's session (in dir). "" when done.
inline std::string CutServerConnection(const std::string& dir) {
  auto* b = dynamic_cast<PgBackend*>(TheStore());
  if (b == nullptr) return "not on a server";
  long ended = 0;
  std::string why = OtherConnection(
      dir, "", "SELECT pg_terminate_backend(" + std::to_string(b->ServerProcess()) + ")::int",
      &ended);
  if (why.empty() && ended != 1) why = "the session was not ended";
  return why;
}
