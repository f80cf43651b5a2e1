// What the text index stores for one document (see qlwin/textindex.h).
#pragma once

#include <array>
#include <string>

#include "qlwin/textindex_columns.h"

using TextColumns = std::array<std::string, kTextColumnCount>;

// Largest part of a document file that is read for the index.
inline constexpr size_t kIndexedFileLimit = 16u << 20;

// The profile's columns (name, author, type, application, custom text
// fields) from a 573-byte record, as UTF-8.
void ProfileTextColumns(const void* profile, TextColumns* cols);

// The text of a stored file for the index, as UTF-8: empty when it cannot be
// read (also when it lies outside the storage root or is a symbolic link:
// only stored files are indexed) or is not plain text (a NUL byte among the
// bytes read).
std::string PlainFileText(const std::string& path);

// Internal text (Windows-1252) as UTF-8 for the index.
std::string IndexText(const char* internal, size_t len);
