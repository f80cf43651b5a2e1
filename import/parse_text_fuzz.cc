// Fuzz target: NextField and ParseText on any line. The first two bytes
// choose the separator and the delimiter, the bytes up to the first NUL are
// the codes (other bytes mapped onto code letters, widths and a few that
// are no codes), the rest is the line. Fields stay inside the line, the
// cursor only moves forward, every output stays terminated within its
// capacity.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "import/parse_text.h"
#include "lib/console/console.h"

namespace {
const int kSeparators[] = {',', 0, ' ', '\t', ';', '"', '|', 0xE9};
const int kDelimiters[] = {'"', 0, ' ', '\'', ',', '\t', 0xE9, '|'};

void CheckText(const char* text, std::size_t size) {
  if (std::memchr(text, '\0', size) == nullptr) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("QL_CONSOLE", "plain", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The screen is never shown here, and a hidden screen keeps every row
  // it was given until it shows: clear it, so memory stays flat.
  ClearScreen();
  if (size < 2) return 0;
  const int sep = kSeparators[data[0] % 8];
  const int delim = kDelimiters[data[1] % 8];
  std::string rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  std::size_t nul = rest.find('\0');
  std::string codes = nul == std::string::npos ? "" : rest.substr(0, nul);
  std::string text = nul == std::string::npos ? rest : rest.substr(nul + 1);
  if (text.size() > 6000) text.resize(6000);

  // NextField over the whole line.
  std::vector<char> line(text.begin(), text.end());
  line.push_back('\0');
  char* const begin = line.data();
  char* const end = begin + line.size() - 1;
  char* cursor = begin;
  for (int i = 0; i < 200; ++i) {
    char* field = nullptr;
    char* before = cursor;
    int rc = NextField(&cursor, &field, sep, delim);
    if (rc != 0 && rc != 100) std::abort();
    if (field < begin || field > end || cursor < before || cursor > end) std::abort();
    if (rc == 100 && *cursor == '\0') break;
  }

  // ParseText with the fuzzed codes (each byte picks a code letter, a width
  // digit, "*" or a letter that is no code), a few outputs of every kind.
  if (codes.size() > 64) codes.resize(64);
  static const char kCodeBytes[] = ".ILRSUilrsu*0123456789Q ";
  for (char& ch : codes) {
    if (std::strchr(kCodeBytes, ch) == nullptr)
      ch = kCodeBytes[static_cast<unsigned char>(ch) % (sizeof kCodeBytes - 1)];
  }
  // Outputs start as an empty text over non-NUL bytes: whatever ParseText
  // writes must leave them terminated inside their capacity.
  char a[5], b[64], c[4096], d[1];
  for (auto [p, n] : {std::pair{a, sizeof a}, {b, sizeof b}, {c, sizeof c}, {d, sizeof d}}) {
    std::memset(p, 'x', n);
    p[0] = '\0';
  }
  int16_t i16 = 0;
  int32_t i32 = 0;
  int rc = ParseText(kParseFromText, text.c_str(), sep, delim, codes.c_str(),
                     {ParseOut::Text(a), ParseOut::Width(data[0] % 10), ParseOut::Int(&i16),
                      ParseOut::Text(b), ParseOut::Long(&i32), ParseOut::Text(c),
                      ParseOut::Text(d), ParseOut::Width(3000), ParseOut::Text(c)});
  if (rc != 0 && rc != 100) std::abort();
  CheckText(a, sizeof a);
  CheckText(b, sizeof b);
  CheckText(c, sizeof c);
  CheckText(d, sizeof d);
  return 0;
}
