// Fuzz target: translation-table build and lookup. The input up to the
// first NUL byte is the table source, the rest are keys, one per line.
// A table that builds is sorted, so the halving search must find a record
// for a key exactly when a plain scan of the source finds one; every value
// it gives stays within its buffer.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "import/translation_table.h"
#include "lib/console/console.h"
#include "lib/engine/file_handles.h"
#include "qlwin/qlwin.h"

namespace {
Stream* g_null = nullptr;

unsigned char Fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// Does some source line start with key (letters A-Z without regard to case)?
bool ScanFinds(const std::vector<std::string>& lines, const std::string& key) {
  for (const std::string& l : lines) {
    if (l.size() < key.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < key.size() && same; ++i)
      same = Fold(static_cast<unsigned char>(l[i])) == Fold(static_cast<unsigned char>(key[i]));
    if (same) return true;
  }
  return false;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("QL_CONSOLE", "plain", 1);
  // In memory when the machine has /dev/shm: a run writes files per input.
  std::string tmpl = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                     "/ql-fuzz-table-XXXXXX";
  if (mkdtemp(tmpl.data()) == nullptr || chdir(tmpl.c_str()) != 0) std::abort();
  g_null = StreamFromFile(std::fopen("/dev/null", "w"), "/dev/null");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The screen is never shown here, and a hidden screen keeps every row
  // it was given until it shows: clear it, so memory stays flat.
  ClearScreen();
  std::string input(reinterpret_cast<const char*>(data), size);
  std::size_t nul = input.find('\0');
  std::string source = input.substr(0, nul);
  std::string keys = nul == std::string::npos ? "" : input.substr(nul + 1);
  std::FILE* f = std::fopen("SRC.TXT", "wb");
  if (f == nullptr) std::abort();
  std::fwrite(source.data(), 1, source.size(), f);
  std::fclose(f);

  TranslationTable table;
  if (!BuiltTablePath(table.path, sizeof table.path, ".", "SRC.TXT")) std::abort();
  RequestHandle();
  RequestHandle();
  int rc = BuildTable("SRC.TXT", table.path, g_null);
  ReleaseHandle();
  ReleaseHandle();
  if (rc != 0) {
    if (rc != 200 || access(table.path, F_OK) == 0) std::abort();  // a failed build leaves nothing
    return 0;
  }
  // The source's lines as the build read them (line ends dropped).
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < source.size()) {
    std::size_t nl = source.find('\n', at);
    std::string l = source.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
    if (nl != std::string::npos && !l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
  at = 0;
  for (int n = 0; n < 64 && at <= keys.size(); ++n) {
    std::size_t nl = keys.find('\n', at);
    std::string key = keys.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
    at = nl == std::string::npos ? keys.size() + 1 : nl + 1;
    if (key.find('\0') != std::string::npos || key.size() > 4000) continue;
    const std::string quoted = "\"" + key + "\"";
    const char* found = TableFind(&table, g_null, quoted.c_str());
    if ((found != nullptr) != ScanFinds(lines, quoted)) std::abort();
    const char* again = TableLookup(table.path, g_null, quoted.c_str());
    if ((again != nullptr) != (found != nullptr)) std::abort();
    char value[4096];
    std::snprintf(value, sizeof value, "%s", key.c_str());
    int t = Translate(value, sizeof value, &table, n % 2 ? "DEFAULT" : "", g_null, false);
    if ((t != 0 && t != 200) || std::memchr(value, '\0', sizeof value) == nullptr) std::abort();
  }
  CloseTable(&table);
  unlink(table.path);
  if (EngReleaseHandle() == 0) std::abort();  // a handle was left outstanding
  return 0;
}
