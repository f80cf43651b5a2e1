// The 159-byte version record of engine table 15 (key 1 = document number +
// version number). Each version of a document is a file in the document's
// Location directory named by its version record; the record of the current
// version carries the profile's File. The byte layout is the shared one of
// qlwin/layout/version.h.
#pragma once

#include <cstdint>

#include "qlwin/layout/version.h"
#include "lib/profile/profile_record.h"

constexpr int kVersionTable = 15;
constexpr int kVersionKeyDocVersion = 1;
constexpr size_t kVersionFileMax = 68;  // characters of a version's file name

struct VersionRecord {
  unsigned char bytes[layout::version::kSize];
};
static_assert(sizeof(VersionRecord) == 159);

inline DocNumber VersionDocNumber(const VersionRecord& v) {
  return layout::GetU32(v.bytes, layout::version::kDocNumber);
}
inline uint16_t VersionNumberOf(const VersionRecord& v) {
  return layout::GetU16(v.bytes, layout::version::kVersion);
}
inline const char* VersionFileName(const VersionRecord& v) {
  return layout::FieldPtr(v.bytes, layout::version::kFile);
}
// A zero record carrying only the key (document number, version number).
VersionRecord VersionKey(DocNumber doc, uint16_t version);
// Replaces the file name (at most 68 characters, rest of the field zeroed).
void SetVersionFileName(VersionRecord& v, const char* name);
