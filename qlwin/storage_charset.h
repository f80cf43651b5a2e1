// Character sets at the edge of the text index: records and search strings are
// Windows-1252 ("internal"); SQLite's full-text tokenizer folds case on UTF-8.
#pragma once

#include <string>
#include <string_view>

// Windows-1252 to UTF-8. The five bytes Windows-1252 leaves undefined
// (0x81 0x8D 0x8F 0x90 0x9D) become U+FFFD.
std::string Cp1252ToUtf8(std::string_view s);

// True when s is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view s);

// True when a and b are equal but for the case of ASCII letters (field
// names of path rules, operators and field names of search strings).
bool AsciiEqualNoCase(std::string_view a, std::string_view b);
