/*
 * Builds zeroed records that carry only the key and overwrites a record's file name, both through
 * the shared field layout.
 */
#include "lib/docfiles/version_record.h"

#include <cstring>

VersionRecord VersionKey(DocNumber doc, uint16_t version) {
  VersionRecord v;
  std::memset(v.bytes, 0, sizeof v.bytes);
  layout::PutU32(v.bytes, layout::version::kDocNumber, doc);
  layout::PutU16(v.bytes, layout::version::kVersion, version);
  return v;
}

void SetVersionFileName(VersionRecord& v, const char* name) {
  layout::PutText(v.bytes, layout::version::kFile, name);
}
