/*
 * Starts or continues the response file and appends one entry per document. The file's first bytes
 * are read before the real open, because opening with "w" would already have emptied it.
 */
#include "addpro/add_response.h"

#include <cstdio>
#include <cstring>

#include "addpro/add_state.h"
#include "lib/console/console.h"
#include "lib/engine/dataset.h"

namespace {

// True when the file `name` begins with "DO " (D, O, blank).
bool BeginsWithDo(const char* name) {
  Stream* file = OpenLog(name, "r", "", kOpenQuiet, nullptr);
  if (file == nullptr) return false;
  char start[4] = {};
  std::size_t n = std::fread(start, 1, 3, StreamFile(file));
  CloseLog(file);
  // A file holding just "DO" yields two bytes and is started anew.
  return n == 3 && std::memcmp(start, "DO ", 3) == 0;
}

}  // namespace

Stream* OpenResponseFile(const char* name, Stream* err) {
  const bool append = BeginsWithDo(name);
  Stream* file = OpenLog(name, append ? "a" : "w", "response", kOpenReport, err);
  if (file == nullptr) ExitProgram(kExitNoResponseFile);
  if (!append) FilePrintf(file, "DO");
  return file;
}

void AddResponseEntry(Stream* response, uint32_t doc) {
  // The leading blank completes "DO " after a fresh start: document 12 gives "DO 12 C".
  FilePrintf(response, " %ld C", static_cast<long>(doc));
}
