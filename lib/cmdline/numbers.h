// Numbers given as text on the command line (a document number, a version).
#pragma once

#include <cstdint>

// A number given as text: decimal digits only, not empty, at most `max`.
// False for anything else, *out unchanged (a number that does not fit would
// otherwise name another document).
bool ParseNumber(const char* text, uint32_t max, uint32_t* out);
