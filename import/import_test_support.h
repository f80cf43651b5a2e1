// Helpers for the import input's unit tests: what reached the screen, files
// in a scratch directory.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "lib/console/console.h"
#include "lib/testing/death_tests.h"
#include "lib/testing/scratch.h"
#include "lib/console/screen.h"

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

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

}  // namespace importtest
