// Fuzz target: the datapath file (FindDataPath). The input is the file's
// bytes. Checked against an independent reading: the data path is the whole
// first line without its trailing control characters and broken native
// bytes, or the run ends with exit code 8 when that is empty, longer than
// 139 bytes or holds a NUL byte (ExitProgram is trapped and thrown back).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/exit_trap.h"
#include "fuzz/fuzz_support.h"
#include "lib/engine/dataset.h"

namespace {

std::string g_dir;

void Check(bool ok, const char* what) { fuzz::Check(ok, "datapath", what); }

// Does text[0, len) end with a well-formed UTF-8 character of 2-4 bytes?
bool EndsWithCharacter(const std::string& s) {
  for (size_t n = 2; n <= 4 && n <= s.size(); ++n) {
    auto lead = static_cast<unsigned char>(s[s.size() - n]);
    size_t want = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (want != n) continue;
    bool cont = true;
    for (size_t k = s.size() - n + 1; k < s.size(); ++k)
      cont = cont && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80;
    if (cont) return true;
  }
  return false;
}

// The path the file names, or "" with *refused when the run must end.
std::string Expected(const std::string& file, bool* refused) {
  std::string line = file.substr(0, std::min(file.find('\n'), file.size()));
  if (line.size() > 4096) line.resize(4096);
  while (!line.empty()) {
    auto c = static_cast<unsigned char>(line.back());
    if (c < 32 || c == 127 || (c >= 0x80 && !EndsWithCharacter(line))) line.pop_back();
    else break;
  }
  *refused = line.empty() || line.size() > 139 || line.find('\0') != std::string::npos;
  return *refused ? "" : line;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::TrapExits();
  g_dir = fuzz::ScratchDir("datapath");
  std::filesystem::create_directory(g_dir + "/bin");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_dir.empty()) LLVMFuzzerInitialize(nullptr, nullptr);
  std::string file(reinterpret_cast<const char*>(data), size);
  std::ofstream(g_dir + "/bin/datapath", std::ios::binary | std::ios::trunc) << file;
  bool refused = false;
  std::string want = Expected(file, &refused);
  char path[kDatasetPathSize];
  std::memset(path, 'x', sizeof path);
  try {
    FindDataPath((g_dir + "/bin/QLChgPro").c_str(), path);
    Check(!refused, "took a path that must be refused");
    Check(std::memchr(path, '\0', sizeof path) != nullptr, "the path is not ended in its buffer");
    Check(want == path, "the path differs from the file's first line");
  } catch (const fuzz::Exited& e) {
    Check(e.code == kExitNoDataset, "ended with a code other than 8");
    Check(refused, "refused a usable path");
  }
  return 0;
}
