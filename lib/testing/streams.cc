/*
 * Reads a stream's text back through the same FILE that writes it, so each read must leave the
 * position fit for the next write.
 */
#include "lib/testing/streams.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace qltest {

Stream* OpenTextStream(const std::string& name) {
  return StreamFromFile(std::fopen(name.c_str(), "w+"), name.c_str());
}

std::string StreamText(Stream* s) {
  std::FILE* f = StreamFile(s);
  if (f == nullptr) return "";
  std::fflush(f);
  // The position serves as the text's length and is restored after reading, so writing carries on
  // at the end.
  long pos = std::ftell(f);
  std::rewind(f);
  std::string text(static_cast<std::size_t>(pos), '\0');
  std::size_t got = std::fread(text.data(), 1, text.size(), f);
  text.resize(got);
  std::fseek(f, pos, SEEK_SET);
  return text;
}

std::string CapturedStream::Take() {
  std::string text = StreamText(stream_);
  std::FILE* f = StreamFile(stream_);
  // Without the rewind, the next write would land at the old position and leave zero bytes before
  // it.
  std::rewind(f);
  if (ftruncate(fileno(f), 0) != 0) std::abort();
  return text;
}

}  // namespace qltest
