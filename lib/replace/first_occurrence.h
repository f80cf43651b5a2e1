// Text replacement inside a fixed-width, NUL-terminated record field.
#pragma once

#include <cstddef>

// When `from` is not empty and occurs in the text held in `field` (a buffer
// of `capacity` bytes; the text ends at its NUL or at the buffer's end), its
// first occurrence (exact, case-sensitive byte comparison) is replaced by
// `to`; the result is cut to capacity - 1 bytes and the rest of the buffer
// is zero-filled. Returns true when it replaced, false (field untouched)
// when `from` is empty or does not occur.
bool ReplaceFirstOccurrence(char* field, std::size_t capacity, const char* from,
                            const char* to);

// Puts `text` into `field` (capacity bytes): cut to capacity - 1 bytes, the
// rest of the buffer zero-filled.
void PutFieldText(char* field, std::size_t capacity, const char* text);
