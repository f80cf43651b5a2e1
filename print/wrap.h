// Breaking one line of comment text into printed lines of at most 79
// characters (WrapLine).
#pragma once

#include <string_view>
#include <vector>

constexpr size_t kWrapColumns = 79;

// The printed lines of `text`, in order. While the rest is longer than 79
// characters, the last space at positions 78 down to 1 breaks it (the space
// itself is dropped, so such a line holds at most 78 characters); with no
// such space the first 79 characters form a line. The rest, possibly empty,
// is the last line. The text is internal (one byte a character).
std::vector<std::string_view> WrapPieces(std::string_view text);
