// The transaction around the writes of one load: everything a load writes
// is committed together, or (Abandon) nothing of it stays.
#pragma once

#include <string>

class LoadBatch {
 public:
  // Starts the transaction. 0, or 200 with *error.
  int Begin(std::string* error);
  // Commits everything written since Begin. 0, or 200 with *error.
  int Commit(std::string* error);
  // Rolls back everything written since Begin. True when nothing stays.
  bool Abandon();

 private:
  bool open_ = false;
};
