// Helpers for the import input's unit tests: what reached the screen.
#pragma once

#include <cstdlib>
#include <string>

#include "lib/console/console.h"
#include "lib/console/screen.h"
#include "lib/testing/death_tests.h"
#include "lib/testing/scratch.h"

namespace importtest {

// The screen stays a model here: nothing is drawn on the test's terminal.
inline const bool kPlainConsole = [] { return setenv("QL_CONSOLE", "plain", 1) == 0; }();

// The screen's rows up to the cursor's, trailing blanks dropped, each ended
// by "\n" (the cursor's row only when it holds text). ClearScreen first.
inline std::string ScreenText() {
  const ScreenBuf& screen = CurrentScreen();
  std::string text;
  for (int r = 0; r <= screen.row(); ++r) {
    std::string row = screen.RowTextTrimmed(r);
    if (r == screen.row() && row.empty()) break;
    text += row + "\n";
  }
  return text;
}

}  // namespace importtest
