// Windows-1252 (internal) <-> UTF-8 and the locale's character set (native).
#pragma once

#include <cstddef>
#include <string>

// Windows-1252 byte -> Unicode code point; -1 for the five unassigned bytes.
int Cp1252ToUnicode(unsigned char c);
// Unicode code point -> Windows-1252 byte; -1 when it has no form there.
int UnicodeToCp1252(unsigned long cp);

// UTF-8 -> Windows-1252; a character without a form, or a broken UTF-8
// sequence, becomes '?'.
std::string Utf8ToCp1252(const std::string& in);
// Windows-1252 -> UTF-8; an unassigned byte becomes '?'.
std::string Cp1252ToUtf8(const std::string& in);

// Upper case of one Windows-1252 character.
unsigned char Cp1252Upper(unsigned char c);

// Converts in place (see EngConvertText). direction 1 to internal, 2 to
// native. size 0: the result may not be longer than the text was.
int ConvertInPlace(int direction, char* text, size_t size);
