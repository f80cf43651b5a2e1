// Bounded reads from an open document file.
#include "lib/wpsumm/wp_file.h"

#include <limits>

// The size comes from seeking to the end, and the caller's position is then restored. It stays 0
// if the seek fails, so Holds then accepts only empty ranges at offset 0.
WPFile::WPFile(std::FILE* file) : file_(file) {
  long here = std::ftell(file_);
  if (std::fseek(file_, 0, SEEK_END) == 0) {
    long end = std::ftell(file_);
    if (end > 0) size_ = static_cast<uint64_t>(end);
  }
  if (here >= 0) std::fseek(file_, here, SEEK_SET);
}

bool WPFile::Seek(uint64_t offset) {
  // fseek takes a long, so a larger offset is refused before the cast could change it.
  if (offset > static_cast<uint64_t>(std::numeric_limits<long>::max())) return false;
  return std::fseek(file_, static_cast<long>(offset), SEEK_SET) == 0;
}

bool WPFile::Read(void* out, std::size_t count) {
  return std::fread(out, 1, count, file_) == count;
}

uint64_t WPFile::ByteString(uint64_t start, uint64_t end, char* out, std::size_t max) {
  std::size_t kept = 0;
  uint64_t pos = start;
  if (pos < end && Seek(pos)) {
    while (pos < end) {
      int c = std::getc(file_);
      if (c == EOF) {
        pos = end;
        break;
      }
      ++pos;
      if (c == 0) break;
      if (out != nullptr && kept < max) out[kept++] = static_cast<char>(c);
    }
  }
  if (out != nullptr) out[kept] = '\0';
  // A start beyond `end` skips the loop and comes back as `end`.
  return pos < end ? pos : end;
}

uint64_t WPFile::WordString(uint64_t start, uint64_t end, char* out, std::size_t max) {
  std::size_t kept = 0;
  uint64_t pos = start;
  if (pos < end && Seek(pos)) {
    // pos never passes end here, so the unsigned subtraction cannot wrap. With 5 bytes left, two
    // units are read and the fifth byte is left alone.
    while (end - pos >= 2) {
      int lo = std::getc(file_);
      int hi = lo == EOF ? EOF : std::getc(file_);
      if (hi == EOF) {
        pos = end;
        break;
      }
      pos += 2;
      if (lo == 0 && hi == 0) break;
      if (out != nullptr && kept < max) out[kept++] = static_cast<char>(lo);
    }
  }
  if (out != nullptr) out[kept] = '\0';
  return pos < end ? pos : end;
}
