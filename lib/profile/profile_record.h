// The 573-byte document profile record (engine table 0). The byte layout is
// declared once, in qlwin/layout/profile.h (layout::profile::k...
// Field constants), shared with the engine; this header names the record
// type and adds the accessors the programs use most.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "qlwin/layout/profile.h"
#include "qlwin/string_numbers.h"

using DocNumber = uint32_t;   // unsigned 32-bit document number ("%lu")
using PackedDate = uint32_t;  // year << 16 | month << 8 | day; 0 = no date

constexpr size_t kProfileRecordSize = layout::profile::kSize;

// The record as the engine reads and writes it. Text fields are
// NUL-terminated within their width, in the internal character set; numbers
// little-endian (layout/coding.h). Reserved bytes are carried
// unchanged from the record read to the record written.
struct ProfileRecord {
  unsigned char bytes[kProfileRecordSize];
};
static_assert(sizeof(ProfileRecord) == kProfileRecordSize);

// Numeric fields in the record's byte order (coding.h).
inline DocNumber ProfileDocNumber(const ProfileRecord& r) { return layout::GetU32(r.bytes, layout::profile::kDocNumber); }
inline void SetProfileDocNumber(ProfileRecord& r, DocNumber d) { layout::PutU32(r.bytes, layout::profile::kDocNumber, d); }
inline DocNumber ProfileCompoundNumber(const ProfileRecord& r) { return layout::GetU32(r.bytes, layout::profile::kCompoundNumber); }
// A text field of the record (NUL-terminated within its width).
inline char* ProfileText(ProfileRecord& r, layout::Field f) { return layout::FieldPtr(r.bytes, f); }
inline const char* ProfileText(const ProfileRecord& r, layout::Field f) { return layout::FieldPtr(r.bytes, f); }

// ---- In-use and status letters -------------------------------------------
// The letters stored in InUse and status are the first characters of strings
// of the strings file; before (or without) the strings they are I E A N Y C.
// (qlwin/string_numbers.h: kStrInternal, kStrExternal, kStrArchived,
// kStrCheckedOut; In Use and Not In Use are the yes and no strings.)
constexpr int kStrInUse = kStrYes, kStrNotInUse = kStrNo;

struct ProfileLetters {
  char internal = 'I', external = 'E', archived = 'A';
  char notInUse = 'N', inUse = 'Y', checkedOut = 'C';
};

// Reads the six letters from the strings file now (GetStr, internal
// character set); a string the file does not have keeps its default letter.
ProfileLetters ReadProfileLetters();

// First character of one of the letter strings above (its default when the
// strings file has no text for it).
char ProfileLetter(int stringNumber);
