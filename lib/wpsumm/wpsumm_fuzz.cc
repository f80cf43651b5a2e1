// Fuzz target: the document-summary reader on any bytes, read from memory
// as a file. Whatever the bytes, the reader stays inside its buffers, ends,
// and leaves every field terminated within its capacity.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "lib/wpsumm/wp_file.h"
#include "lib/wpsumm/wpsumm.h"

namespace {
Stream* Messages() {
  static Stream* s = StreamFromFile(std::fopen("/dev/null", "w"), "/dev/null");
  return s;
}

void CheckTerminated(const char* field, std::size_t size) {
  if (std::memchr(field, '\0', size) == nullptr) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;  // fmemopen refuses an empty buffer
  std::FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (f == nullptr) return 0;
  WPSumm summary;
  int rc = ReadWPSummFrom(f, &summary, Messages());
  std::fclose(f);
  if (rc != 0 && rc != 200) std::abort();
  for (const char* field : {summary.Name, summary.Type, summary.Subject, summary.Auth,
                            summary.Typist, summary.Abstract1, summary.Account, summary.Keywords})
    CheckTerminated(field, kWPSummFieldSize);
  CheckTerminated(summary.Abstract, sizeof summary.Abstract);
  return 0;
}
