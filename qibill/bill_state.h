// What the dataset records about billing (one program-state text, "billing"):
//
//   done POSITION SIZE FILE
//     every activity record up to POSITION (the engine's stored order) is
//     billed; the last batch went to FILE, which then held SIZE bytes.
//   writing POSITION SIZE LIMIT FILE
//     a batch is being appended to FILE from byte SIZE on, at most LIMIT
//     bytes; records up to POSITION are billed. Recorded (durably) before the
//     batch's first byte is written and replaced by "done" once the batch is
//     on disk. Found at the start of a run while nobody holds FILE's lock, it
//     means that run was interrupted: the bytes after SIZE are not billed.
//
// FILE is an absolute path and comes last (it may hold blanks).
#pragma once

#include <cstdint>
#include <string>

namespace bill {

struct State {
  bool writing = false;
  int64_t position = 0;  // last billed activity position (0: none yet)
  int64_t size = 0;      // FILE's size after the last batch / before the running one
  int64_t limit = 0;     // writing: most bytes the batch appends
  std::string file;      // empty: nothing was ever billed
};

std::string EncodeState(const State& state);
// false when text is not a state this library wrote.
bool DecodeState(const std::string& text, State* state);

}  // namespace bill
