// Fixed-width columns of native (UTF-8) text, counted in characters so that
// a column holds the same number of characters whatever they are, and a cut
// never splits a character.
#pragma once

#include <cstddef>
#include <string>

// Number of characters of UTF-8 `text` (bytes that do not continue one).
size_t CharCount(const char* text);

// Appends `text` to `out`, cut to `width` characters when `cut` is set, then
// blanks up to `width` characters (the "%-w.ws" and "%-ws" of printf, in
// characters).
void AppendColumn(std::string& out, const char* text, int width, bool cut);

// Appends `text` cut to `width` characters, no padding ("%.ws").
void AppendCut(std::string& out, const char* text, int width);
