// The comment of a profile and the full path of its document file.
#include <cstring>
#include <string>

#include "lib/engine/dataset.h"
#include "qlwin/qlwin.h"
#include "lib/profile/field_table.h"
#include "lib/report/report.h"

int GetProfileComment(DocNumber doc, int mode, char* buffer, int size, Stream* err) {
  // A dry run reads the comment without taking its edit lock: the lock
  // would be a change, and nothing is written back.
  if (DryRun()) mode = 0;
  int rc = EngGetComment(doc, buffer, mode, size);
  if (rc == 0) return kDone;
  if (err != nullptr) {
    LogMsg(err, " Error getting comment for profile %lu.", static_cast<unsigned long>(doc));
    ReportEngError(rc, err);
  }
  if (size > 0) std::memset(buffer, 0, static_cast<size_t>(size));
  return kFailed;
}

void JoinDocPath(char* out, size_t outSize, const char* location, const char* file) {
  if (outSize == 0) return;
  std::string joined = NativeCopy(location).c_str();
  // An empty Location means the current directory, as for AddBackslash.
  if (!joined.empty() && joined.back() != '/') joined.push_back('/');
  joined += NativeCopy(file).c_str();
  size_t n = joined.size() < outSize ? joined.size() : outSize - 1;
  // Cut at a character boundary of the native text.
  while (n > 0 && n < joined.size() && (static_cast<unsigned char>(joined[n]) & 0xC0) == 0x80) --n;
  joined.copy(out, n);
  out[n] = '\0';
}
