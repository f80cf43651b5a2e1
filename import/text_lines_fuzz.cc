// Fuzz target: the import's text file read line by line (ReadWholeLine over
// ReadTextLine) on any bytes. The first byte chooses how much of a long
// line's rest is kept; the rest of the input is the file. The lines read
// are exactly the file's lines: joined again they give the file back, a line
// longer than 4095 characters is one line (cut set, its first 4095 in text,
// the rest in rest up to the bound), a line feed ends a line and one carriage
// return before it goes with it, the last line needs no line feed, and a NUL
// byte anywhere in a line is told.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "import/text_line.h"

namespace {

struct Expected {
  std::string text;
  bool nul;
};

// The file's lines as the reader is to give them.
std::vector<Expected> LinesOf(const std::string& file) {
  std::vector<Expected> lines;
  std::size_t start = 0;
  while (start < file.size()) {
    std::size_t end = file.find('\n', start);
    bool ended = end != std::string::npos;
    std::string line = file.substr(start, (ended ? end : file.size()) - start);
    if (ended && !line.empty() && line.back() == '\r') line.pop_back();
    bool nul = line.find('\0') != std::string::npos;
    lines.push_back({line, nul});
    start = ended ? end + 1 : file.size();
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const std::size_t kKeeps[] = {0, 1, 7, 4095, 4096, 10000, kLongLineKept, 3};
  const std::size_t keep = kKeeps[data[0] % 8];
  std::string file(reinterpret_cast<const char*>(data) + 1, size - 1);
  // Long lines from short inputs: a byte 0xFF followed by n repeats the
  // byte after it n * 64 times.
  std::string grown;
  for (std::size_t i = 0; i < file.size(); ++i) {
    if (static_cast<unsigned char>(file[i]) == 0xFF && i + 2 < file.size()) {
      grown.append(static_cast<unsigned char>(file[i + 1]) * std::size_t{64}, file[i + 2]);
      i += 2;
    } else {
      grown += file[i];
    }
  }
  file.swap(grown);

  std::vector<Expected> want = LinesOf(file);
  if (file.empty()) return 0;  // fmemopen takes no empty buffer; LinesOf gives none
  std::FILE* f = fmemopen(file.data(), file.size(), "r");
  if (f == nullptr) std::abort();
  static WholeLine line;
  std::size_t n = 0;
  while (ReadWholeLine(f, &line, keep)) {
    if (n >= want.size()) std::abort();  // a line the file does not hold (a long line's tail?)
    const Expected& w = want[n++];
    if (line.info.nul != w.nul) std::abort();
    bool longer = w.text.size() > kTextLineChars;
    if (line.info.cut != longer) std::abort();
    std::size_t first = longer ? kTextLineChars : w.text.size();
    if (std::memchr(line.text, '\0', kTextLineSize) == nullptr) std::abort();
    if (!w.nul && (std::strlen(line.text) != first || w.text.compare(0, first, line.text) != 0))
      std::abort();
    if (w.nul && std::memcmp(line.text, w.text.data(), first) != 0) std::abort();
    std::string tail = longer ? w.text.substr(kTextLineChars) : std::string();
    bool cut = tail.size() > keep;
    if (line.restCut != cut) std::abort();
    if (line.rest != tail.substr(0, keep)) std::abort();
  }
  if (n != want.size()) std::abort();
  std::fclose(f);
  return 0;
}
