/*
 * Breaks a text into views of its parts, without copying, so the caller must keep the text alive
 * while it uses the lines.
 */
#include "print/wrap.h"

std::vector<std::string_view> WrapPieces(std::string_view text) {
  std::vector<std::string_view> lines;
  while (text.size() > kWrapColumns) {
    // 0 stands for no space found, as position 0 is not a candidate.
    size_t cut = 0;
    // Position 0 is not examined: a line never starts with a break.
    for (size_t i = kWrapColumns - 1; i >= 1; --i) {
      if (text[i] == ' ') {
        cut = i;
        break;
      }
    }
    if (cut != 0) {
      lines.push_back(text.substr(0, cut));
      text.remove_prefix(cut + 1);
    } else {
      lines.push_back(text.substr(0, kWrapColumns));
      text.remove_prefix(kWrapColumns);
    }
  }
  lines.push_back(text);
  return lines;
}
