// The engine's conversion between the internal character set (Windows-1252)
// and the native one (the locale's; UTF-8 in the C/POSIX locale). The tables
// themselves are lib/charset's.
#pragma once

#include <cstddef>

// Converts in place (see EngConvertText). direction 1 to internal, 2 to
// native. size 0: the result may not be longer than the text was.
int ConvertInPlace(int direction, char* text, size_t size);
