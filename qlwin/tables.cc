/*
 * Describes the engine's tables as constant data and turns a record into the bytes of one of its
 * keys. Small builder functions assemble each definition from field offsets and widths, and
 * kTables holds the results for the process's life. Callers find a table by number, then a key by
 * number or the internal file-name column, and hand that key to EncodeKey. For integer keys
 * KeyInteger turns those bytes into the number.
 */
#include "qlwin/tables.h"

#include <cstring>

#include "qlwin/layout/activity.h"
#include "qlwin/layout/application.h"
#include "qlwin/layout/custom_lookup.h"
#include "qlwin/layout/dataset.h"
#include "qlwin/layout/doctype.h"
#include "qlwin/layout/profile.h"
#include "qlwin/layout/screen.h"
#include "qlwin/layout/screen_access.h"
#include "qlwin/layout/security.h"
#include "qlwin/layout/user.h"
#include "qlwin/layout/version.h"
#include "qlwin/layout/workstation.h"
#include "qlwin/qlwin.h"

namespace {

KeySegment U(layout::Field f) { return KeySegment{f.offset, f.width, SegKind::kUInt}; }
KeySegment T(layout::Field f) { return KeySegment{f.offset, f.width, SegKind::kText}; }
KeySegment R(layout::Field f) { return KeySegment{f.offset, f.width, SegKind::kRaw}; }

// Builds a key from at most three segments, the size of the segments array. The number also picks
// the column, so it must be 1 to 3.
KeyDef Key(int number, bool unique, std::initializer_list<KeySegment> segs) {
  KeyDef k;
  k.number = number;
  k.unique = unique;
  int bytes = 0;
  bool all_int = true;
  for (const KeySegment& s : segs) {
    k.segments[k.segment_count++] = s;
    bytes += s.width;
    if (s.kind != SegKind::kUInt) all_int = false;
  }
  // Seven bytes are 56 bits, so the value is never negative in an int64_t and numeric order equals
  // byte order. Two 4-byte integers make 8 bytes and stay a byte string.
  k.integer = all_int && bytes <= 7;
  static const char* kColumns[] = {"", "k1", "k2", "k3"};
  k.column = kColumns[number];
  return k;
}

// Made as key 1, then moved from column k1 to the row id.
KeyDef RowidKey(std::initializer_list<KeySegment> segs) {
  KeyDef k = Key(1, true, segs);
  k.rowid = true;
  k.column = "id";
  return k;
}

TableDef Table(int number, const char* name, int size, KeyDef k1) {
  TableDef t;
  t.number = number;
  t.name = name;
  t.size = size;
  t.keys[0] = k1;
  t.key_count = 1;
  return t;
}
// The second key's place in the array says nothing about its number, which may be 3.
TableDef Table(int number, const char* name, int size, KeyDef k1, KeyDef k2) {
  TableDef t = Table(number, name, size, k1);
  t.keys[1] = k2;
  t.key_count = 2;
  return t;
}

// The internal file-name column of a record's file field.
KeyDef FileName(layout::Field f) {
  KeyDef k;
  k.number = 0;
  k.unique = false;
  k.segments[0] = KeySegment{f.offset, f.width, SegKind::kName};
  k.segment_count = 1;
  k.column = "kf";
  k.internal = true;
  return k;
}

// Appends behind the table's own keys, so one of the three slots must still be free. Profiles has
// two keys and fills the last one.
TableDef WithFileName(TableDef t, layout::Field f) {
  t.keys[t.key_count++] = FileName(f);
  return t;
}

namespace p = layout::profile;
namespace cl = layout::custom_lookup;
namespace v = layout::version;
namespace a = layout::activity;

// Key numbers are not positions: customlookups has keys 1 and 3, datasets only key 2. The activity
// key is not unique, so several records may share a document and time.
const TableDef kTables[] = {
    WithFileName(Table(kTabProfile, "profiles", p::kSize, RowidKey({U(p::kDocNumber)}),
                       Key(2, false, {U(p::kCompoundNumber)})),
                 p::kFile),
    Table(kTabUser, "users", layout::user::kSize, Key(1, true, {T(layout::user::kCode)})),
    Table(kTabApplication, "applications", layout::application::kSize,
          Key(1, true, {T(layout::application::kCode)})),
    Table(kTabDocType, "doctypes", layout::doctype::kSize,
          Key(1, true, {T(layout::doctype::kCode)})),
    Table(kTabCustomLookup, "customlookups", cl::kSize,
          Key(1, true, {U(cl::kFieldNumber), R(cl::kQualifier), R(cl::kValue)}),
          Key(3, true, {U(cl::kFieldNumber), R(cl::kValue), R(cl::kQualifier)})),
    Table(kTabScreenAccess, "screenaccess", layout::screen_access::kSize,
          Key(1, true, {T(layout::screen_access::kCode)})),
    Table(kTabSecurity, "groups", layout::security::kSize,
          Key(1, true, {T(layout::security::kCode)})),
    Table(kTabWorkstation, "workstations", layout::workstation::kSize,
          Key(1, true, {T(layout::workstation::kId)})),
    WithFileName(Table(kTabVersion, "versions", v::kSize,
                       RowidKey({U(v::kDocNumber), U(v::kVersion)})),
                 v::kFile),
    Table(kTabDataset, "datasets", layout::dataset::kSize,
          Key(2, true, {T(layout::dataset::kCode)})),
    Table(kTabScreen, "screens", layout::screen::kSize, Key(1, true, {T(layout::screen::kCode)})),
    Table(kTabActivity, "activity", a::kSize, Key(1, false, {U(a::kDocNumber), U(a::kTime)})),
};

}  // namespace

// The pointer leads into the constant array, so it stays valid and the caller must not free it.
const TableDef* FindTable(int number) {
  for (const TableDef& t : kTables)
    if (t.number == number) return &t;
  return nullptr;
}

// Skips the internal column, so asking for key 0 gives null and not the file name.
const KeyDef* FindKey(const TableDef& t, int key) {
  for (int i = 0; i < t.key_count; ++i)
    if (!t.keys[i].internal && t.keys[i].number == key) return &t.keys[i];
  return nullptr;
}

const KeyDef* FileNameKey(const TableDef& t) {
  for (int i = 0; i < t.key_count; ++i)
    if (t.keys[i].internal) return &t.keys[i];
  return nullptr;
}

const TableDef* AllTables(int* count) {
  *count = static_cast<int>(sizeof kTables / sizeof kTables[0]);
  return kTables;
}

// Reads the record at the segments' offsets, so rec must hold a whole record of the key's table.
// Except for a file name, the result has the summed width of the segments.
std::string EncodeKey(const KeyDef& k, const void* rec) {
  const unsigned char* r = static_cast<const unsigned char*>(rec);
  size_t width = 0;
  for (int i = 0; i < k.segment_count; ++i) width += k.segments[i].width;
  // The zero fill is also the padding of short texts, which the loop below relies on.
  std::string out(width, '\0');  // runs for every record read: one allocation at most
  char* o = out.data();
  // Returned without padding: a name of 5 characters in a wider field gives 5 bytes.
  if (k.segment_count == 1 && k.segments[0].kind == SegKind::kName) {
    const unsigned char* f = r + k.segments[0].offset;
    size_t n = 0;
    while (n < k.segments[0].width && f[n] != 0) ++n;
    out.assign(reinterpret_cast<const char*>(f), n);
    return out;
  }
  for (int i = 0; i < k.segment_count; ++i) {
    const KeySegment& s = k.segments[i];
    const unsigned char* f = r + s.offset;
    switch (s.kind) {
      case SegKind::kUInt:  // little-endian in the record, big-endian in the key
        // Copies from the highest byte down: 258 in four bytes is 02 01 00 00 in the record and 00
        // 00 01 02 in the key.
        for (int b = s.width - 1; b >= 0; --b) *o++ = static_cast<char>(f[b]);
        break;
      case SegKind::kText: {  // up to its NUL, zero-padded
        int n = 0;
        while (n < s.width && f[n] != 0) ++n;
        std::memcpy(o, f, n);
        // Moves on by the full width, not by n, so the next segment starts at its fixed place.
        // Bytes after the NUL in the record do not reach the key.
        o += s.width;
        break;
      }
      // Copied whole, so here bytes behind a NUL do count in the key.
      case SegKind::kRaw:
        std::memcpy(o, f, s.width);
        o += s.width;
        break;
      case SegKind::kName:  // only ever alone (above)
        break;
    }
  }
  return out;
}

// Expects big-endian bytes as EncodeKey gives them: 00 00 01 02 becomes 258. Empty input gives 0.
int64_t KeyInteger(const std::string& bytes) {
  int64_t v = 0;
  for (unsigned char c : bytes) v = (v << 8) | c;
  return v;
}

