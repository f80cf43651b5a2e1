// Fuzz target: the definition-file reader on any file. It runs in a
// scratch directory that holds a sorted and an unsorted table source; the
// input's "/" become "_", so table names stay inside it. Whatever the file,
// the reader returns 0 or an exit code of its own with a terminated
// message, never ends the run itself, and gives back every file handle;
// what it read is consistent (counts and references within their limits).
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "import/definition.h"
#include "lib/console/console.h"
#include "lib/profile/field_table.h"
#include "qlwin/qlwin.h"

namespace {
void Write(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

Definition g_def;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("QL_CONSOLE", "plain", 1);
  // In memory when the machine has /dev/shm: a run writes files per input.
  std::string tmpl = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                     "/ql-fuzz-def-XXXXXX";
  if (mkdtemp(tmpl.data()) == nullptr || chdir(tmpl.c_str()) != 0) std::abort();
  Write("A.TXT", "\"a\",1\n\"B\",two\n\"c\",\"3\"\n");
  Write("Z.TXT", "\"z\",1\n\"a\",2\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The screen is never shown here, and a hidden screen keeps every row
  // it was given until it shows: clear it, so memory stays flat.
  ClearScreen();
  std::string text(reinterpret_cast<const char*>(data), size);
  for (char& c : text)
    if (c == '/') c = '_';
  Write("def.txt", text);
  DefinitionOptions options;
  options.tdir = "t";
  options.debug = size > 0 && data[0] == 'D';
  mkdir("t", 0700);
  DefinitionFault fault;
  int rc = ReadDefinition("def.txt", options, &g_def, &fault);
  if (rc != 0 && (rc < 10 || rc > 16)) std::abort();
  if (rc != fault.exitCode && rc != 0) std::abort();
  if (std::memchr(fault.message, '\0', sizeof fault.message) == nullptr) std::abort();
  if (g_def.count < 0 || g_def.count > kMaxDefinitionLines) std::abort();
  if (g_def.textFields < 0 || g_def.textFields > kMaxTextFields) std::abort();
  for (int e = 0; e < g_def.count; ++e) {
    const DefinitionEntry& entry = g_def.entries[e];
    if (FieldName(entry.field) == nullptr || entry.itemCount < 0 || entry.itemCount > kMaxCodeItems)
      std::abort();
    for (int i = 0; i < entry.itemCount; ++i) {
      int ref = entry.items[i].ref;
      if (ref == kRefNone || ref > kRefFileDate || -ref > g_def.literals.count) std::abort();
      if (IsTextFieldRef(ref) && ref > g_def.textFields) std::abort();
      if (std::strlen(LiteralText(g_def, ref)) >= kLiteralPoolSize) std::abort();
    }
  }
  if (rc == 0 && g_def.usesWPSumm && g_def.pathEntry != 0) std::abort();
  ReleaseDefinitionTables(&g_def, false);
  if (EngReleaseHandle() == 0) std::abort();  // a handle was left outstanding
  return 0;
}
