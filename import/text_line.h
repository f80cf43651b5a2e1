// Reading text files line by line in bounded buffers: the definition file,
// translation-table sources and the import's text file.
#pragma once

#include <cstddef>
#include <cstdio>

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
