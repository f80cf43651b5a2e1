// Windows-1252, the internal character set (what records, keys and the
// strings file hold once loaded): its code points, its upper case, and its
// conversion to and from UTF-8. The one copy of these tables: the console,
// the command line and the engine all use it.
#pragma once

#include <string>
#include <string_view>

// Windows-1252 byte -> Unicode code point; -1 for the five unassigned bytes
// (0x81 0x8D 0x8F 0x90 0x9D).
int Cp1252ToUnicode(unsigned char c);
// Unicode code point -> Windows-1252 byte; -1 when it has no form there.
int UnicodeToCp1252(unsigned long cp);

// Upper case of one Windows-1252 character: a-z, the Latin-1 letters
// à..þ (not ÷), š œ ž ÿ; every other byte stays.
unsigned char Cp1252Upper(unsigned char c);
// The same upper case on a code point: characters that are letters of
// Windows-1252 get their capital, every other code point stays.
char32_t UpperOfCp1252Letter(char32_t c);

// Upper-cases native (UTF-8) text in place, as Cp1252Upper does for the
// internal set (switch names, SW_UPPER values). Every change keeps the byte
// length; a malformed byte stays as it is.
void UpperNativeInPlace(char* text);

// UTF-8 -> Windows-1252; a character without a form, or a broken UTF-8
// sequence, becomes '?'.
std::string Utf8ToCp1252(std::string_view in);
// U+FFFD, the character Unicode gives a byte that stands for none.
constexpr char32_t kReplacementCharacter = 0xFFFD;

// Windows-1252 -> UTF-8; an unassigned byte becomes `unassigned` ('?', or
// kReplacementCharacter where the text must stay recognisably damaged: the
// text index).
std::string Cp1252ToUtf8(std::string_view in, char32_t unassigned = '?');

// True when a and b are equal but for the case of ASCII letters.
bool AsciiEqualNoCase(std::string_view a, std::string_view b);
