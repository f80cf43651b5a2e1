// Bounded reads from an open document file for the summary reader: exact
// reads at an offset, and strings read piece by piece within a range of the
// file, so no offset, count or length taken from the file can make the
// reader touch memory outside its buffers or read without end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "lib/console/stream.h"

struct WPSumm;

class WPFile {
 public:
  explicit WPFile(std::FILE* file);

  // The file's size in bytes when it opened.
  uint64_t Size() const { return size_; }

  // Moves to offset; false when the file cannot be positioned there.
  bool Seek(uint64_t offset);
  // The next `count` bytes into out; false on a short read.
  bool Read(void* out, std::size_t count);
  // True when [offset, offset + count) lies inside the file.
  bool Holds(uint64_t offset, uint64_t count) const {
    return offset <= size_ && count <= size_ - offset;
  }

  // Reads the zero-terminated byte string that starts at `start` and ends at
  // its terminator or at `end`, whichever comes first. At most max bytes of
  // it go to out, which holds max + 1 bytes (terminated; null skips the
  // string). Returns the offset after the terminator (or `end`).
  uint64_t ByteString(uint64_t start, uint64_t end, char* out, std::size_t max);

  // The same for a string of 16-bit little-endian units ended by a zero
  // unit; out receives the low byte of each unit. A last odd byte before
  // `end` is not a unit.
  uint64_t WordString(uint64_t start, uint64_t end, char* out, std::size_t max);

 private:
  std::FILE* file_;
  uint64_t size_ = 0;
};

// The layouts, called with the file positioned after the 16-byte prefix.
// Each fills what it can and gives 0, or reports to `stream` and gives 200.
int ReadWP51Summary(WPFile& file, WPSumm* summary, Stream* stream);
int ReadWP60Summary(WPFile& file, WPSumm* summary, Stream* stream);

// Abstract1 := the first 255 characters of Abstract, cut at its first line
// feed.
void SetAbstract1(WPSumm* summary);

// ReadWPSumm on an open file (the summary is zero-filled first); the final
// "Unable to read" line is the caller's. For ReadWPSumm and the fuzz target.
int ReadWPSummFrom(std::FILE* file, WPSumm* summary, Stream* stream);
