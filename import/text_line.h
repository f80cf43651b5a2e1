// Reading text files line by line in bounded buffers: the definition file,
// translation-table sources and the import's text file.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// Longest line the import's text files hold, and the buffer for it.
constexpr std::size_t kTextLineChars = 4095;
constexpr std::size_t kTextLineSize = kTextLineChars + 1;

// What ReadTextLine saw besides the text.
struct TextLineInfo {
  bool cut = false;   // the line was longer than the buffer: the rest is read
                      // as the next line
  bool nul = false;   // the line holds a NUL byte (not a text file?)
};

// Reads one line into buf (size bytes; at most size - 1 characters, always
// terminated). The line feed that ends it, and a carriage return right
// before that line feed, are dropped, so files written with CR LF line ends
// read as they do where they were written. Returns the line's length in
// bytes (a NUL inside counts), or -1 at the end of the file.
long ReadTextLine(std::FILE* file, char* buf, std::size_t size, TextLineInfo* info = nullptr);

// How much of a line longer than kTextLineChars the import keeps beyond its
// first kTextLineChars characters (for the failure log).
constexpr std::size_t kLongLineKept = 16 * 1024 * 1024;

// One line of the import's text file, a longer one whole.
struct WholeLine {
  char text[kTextLineSize];  // the line, or its first kTextLineChars characters
  TextLineInfo info;         // cut: the line is longer (the rest is in rest);
                             // nul: it holds a NUL byte somewhere
  std::string rest;          // what followed the first kTextLineChars characters
  bool restCut = false;      // the rest was longer than keep: rest holds its first keep bytes
};

// Reads the next line with ReadTextLine, a longer one whole: its tail is
// never taken as a line of its own. keep bounds rest (the remainder is read
// and dropped). False at the end of the file.
bool ReadWholeLine(std::FILE* file, WholeLine* line, std::size_t keep = kLongLineKept);
