// Byte order and field access inside the fixed engine records.
//
// Every record of the dataset is a fixed block of bytes as the original x86
// program had it: integers little-endian, texts in the internal character set
// (Windows-1252), NUL-terminated inside their field width. Byte order lives
// here, once; every record header below describes its fields as Field{offset,
// width} constants and uses these accessors.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace layout {

// One field of a record: where it starts and how many bytes it holds
// (for a text, including the terminating NUL).
struct Field {
  uint16_t offset;
  uint16_t width;
};

inline uint8_t GetU8(const void* rec, Field f) {
  return static_cast<const uint8_t*>(rec)[f.offset];
}
inline void PutU8(void* rec, Field f, uint8_t v) {
  static_cast<uint8_t*>(rec)[f.offset] = v;
}

inline uint16_t GetU16(const void* rec, Field f) {
  const uint8_t* p = static_cast<const uint8_t*>(rec) + f.offset;
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline void PutU16(void* rec, Field f, uint16_t v) {
  uint8_t* p = static_cast<uint8_t*>(rec) + f.offset;
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

inline uint32_t GetU32(const void* rec, Field f) {
  const uint8_t* p = static_cast<const uint8_t*>(rec) + f.offset;
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void PutU32(void* rec, Field f, uint32_t v) {
  uint8_t* p = static_cast<uint8_t*>(rec) + f.offset;
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
inline int32_t GetI32(const void* rec, Field f) {
  return static_cast<int32_t>(GetU32(rec, f));
}
inline void PutI32(void* rec, Field f, int32_t v) { PutU32(rec, f, static_cast<uint32_t>(v)); }

// Address of a field inside a record.
inline char* FieldPtr(void* rec, Field f) { return static_cast<char*>(rec) + f.offset; }
inline const char* FieldPtr(const void* rec, Field f) {
  return static_cast<const char*>(rec) + f.offset;
}

// Length of a text field: up to its first NUL, never beyond its width.
inline size_t TextLen(const void* rec, Field f) {
  const char* p = FieldPtr(rec, f);
  size_t n = 0;
  while (n < f.width && p[n] != '\0') ++n;
  return n;
}

// Stores at most width - 1 characters of text and a NUL; the rest of the
// field is zero-filled so that equal texts give equal record bytes.
inline void PutText(void* rec, Field f, const char* text) {
  char* p = FieldPtr(rec, f);
  std::memset(p, 0, f.width);
  if (text == nullptr || f.width == 0) return;
  size_t n = std::strlen(text);
  if (n > static_cast<size_t>(f.width - 1)) n = f.width - 1;
  std::memcpy(p, text, n);
}

// Copies a text field into out (size bytes), always terminated.
inline void GetText(const void* rec, Field f, char* out, size_t size) {
  if (size == 0) return;
  size_t n = TextLen(rec, f);
  if (n > size - 1) n = size - 1;
  std::memcpy(out, FieldPtr(rec, f), n);
  out[n] = '\0';
}

// A text field as a string (up to its NUL, never beyond its width).
inline std::string TextString(const void* rec, Field f) {
  return std::string(FieldPtr(rec, f), TextLen(rec, f));
}

// True when the text field holds exactly text (compared up to the field's NUL).
inline bool TextIs(const void* rec, Field f, const char* text) {
  size_t n = TextLen(rec, f);
  return std::strlen(text) == n && std::memcmp(FieldPtr(rec, f), text, n) == 0;
}

// The i-th field of an array of equal fields that starts at first.
constexpr Field Nth(Field first, int i) {
  return Field{static_cast<uint16_t>(first.offset + i * first.width), first.width};
}

}  // namespace layout
