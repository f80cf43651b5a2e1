// UTF-8, the native character set (what is typed, shown and logged): decoding
// and encoding, counting characters, cutting text to a buffer at a character
// boundary, formatting into fixed buffers the way the console's routines do.
// No dependencies: the console, the command line and the engine use it.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

// Length of the well-formed UTF-8 sequence at s (1-4), or 0 when the bytes
// there do not form one (a lone or malformed byte).
std::size_t Utf8SequenceLength(std::string_view s);

// True when s is well-formed UTF-8 throughout (no overlong forms, no
// surrogates, nothing past U+10FFFF, no cut sequence).
bool IsValidUtf8(std::string_view s);

// Number of characters (a malformed byte counts as one).
std::size_t Utf8CharCount(std::string_view s);

// The longest prefix of s of at most max_bytes that does not end inside a
// well-formed sequence.
std::size_t Utf8CutBytes(std::string_view s, std::size_t max_bytes);

// The byte length of the first max_chars characters of s.
std::size_t Utf8PrefixOfChars(std::string_view s, std::size_t max_chars);

// Cuts the NUL-terminated text in place to at most max_bytes bytes.
void Utf8CutInPlace(char* text, std::size_t max_bytes);

// Copies src into dst (dst_size bytes, always terminated when dst_size > 0),
// cut at a character boundary. Returns dst.
char* CopyCut(char* dst, std::size_t dst_size, std::string_view src);

// Decodes the character at s: its code point, or the byte for a malformed
// one; *len receives the bytes taken (0 for empty s).
char32_t Utf8Decode(std::string_view s, std::size_t* len);

// Appends the UTF-8 form of a code point.
void Utf8Append(std::string& out, char32_t cp);

// vsnprintf into buf[size], then cut to a character boundary when the text
// did not fit. Returns the stored length.
std::size_t FormatCut(char* buf, std::size_t size, const char* format, std::va_list args)
    __attribute__((format(printf, 3, 0)));
