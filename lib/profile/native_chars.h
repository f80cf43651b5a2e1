// Character-level help for native (UTF-8) and internal (Windows-1252) texts
// that the date parser and the code rules need: decoding into characters,
// upper-casing and encoding back.
#pragma once

#include <cstddef>
#include <string>

// The characters of a native text. A byte that does not start a valid
// UTF-8 sequence counts as one character of its own value.
std::u32string DecodeNative(const char* text);
// Encodes characters as UTF-8, appending to out.
void AppendNative(std::string& out, const std::u32string& chars);
// Upper case of one character (ASCII, Latin-1 and the usual Latin letters;
// others through towupper).
char32_t UpperChar(char32_t c);
// Upper-cases an internal (Windows-1252) text in place, leaving characters
// whose capital has no Windows-1252 form (such as the micro sign) alone.
void UpperInternal(char* text);
// The internal text `value` (at most maxLen bytes, or up to its NUL) in
// native form in out: cut to outSize - 1 bytes before the conversion, and
// again at a character boundary when the native form is longer.
void NativeFromInternal(char* out, size_t outSize, const char* value, size_t maxLen);
