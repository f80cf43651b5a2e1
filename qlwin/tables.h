// The engine's tables: record sizes, keys and how key bytes are formed.
//
// Dataset layout (in either back end, qlwin/store_backend.h): each engine
// table is one SQL table
//   <name>(id INTEGER PRIMARY KEY, rec BLOB NOT NULL, k<n> ... )
// holding the fixed record in rec and one column per key. Key bytes are the
// key fields in order, integers big-endian (the records hold them
// little-endian), texts up to their NUL and zero-padded to the field width,
// so that byte order is key order (texts compare bytewise in Windows-1252;
// codes are normalised upper-case by the callers). A key of integers only,
// at most 7 bytes, is kept as an INTEGER column (the same order); the key of
// profiles (DocNumber) and versions (DocNumber << 16 | version) is the row id
// itself, so that duplicates of the other keys (ordered by key, then row id)
// follow DocNumber order.
//
// Profiles and versions carry one more, internal column "kf": the record's
// file name (its text up to the NUL, unpadded) with an index of its own, so
// that the storage code finds at once which records name a file
// (qlwin/storage_names.h). It is written only when the name changes, and no
// engine call reaches it as a key.
#pragma once

#include <cstdint>
#include <string>

enum class SegKind { kUInt, kText, kRaw, kName };  // kName: text up to its NUL, unpadded

struct KeySegment {
  uint16_t offset;
  uint16_t width;
  SegKind kind;
};

struct KeyDef {
  int number = 0;            // 1, 2 or 3
  bool unique = true;
  bool rowid = false;        // the key is the row id (column "id")
  bool integer = false;      // INTEGER column (only integer segments, <= 7 bytes)
  int segment_count = 0;
  KeySegment segments[3] = {};
  const char* column = "";   // "id", "k1", "k2", "k3", "kf"
  bool internal = false;     // the file-name column: never a key of an engine call
};

struct TableDef {
  int number = -1;
  const char* name = "";     // SQL table name
  int size = 0;              // record size
  int key_count = 0;
  KeyDef keys[3];            // keys[0] is the primary key; an internal one comes last
};

// The table definition, or null for a table number the engine does not have.
const TableDef* FindTable(int number);
// The table's key with that number, or null (internal columns are no keys).
const KeyDef* FindKey(const TableDef& t, int key);
// The table's file-name column, or null.
const KeyDef* FileNameKey(const TableDef& t);
// All tables, for schema creation and checks.
const TableDef* AllTables(int* count);

// Key bytes of a record (see above).
std::string EncodeKey(const KeyDef& k, const void* rec);
// The INTEGER value of an integer key's bytes.
int64_t KeyInteger(const std::string& bytes);
