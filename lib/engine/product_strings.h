// Texts of the product strings file QUILLON.CTX, read by number through the
// engine (EngGetString): labels, status and in-use letters, month names.
#pragma once

#include <cstddef>

#include "lib/console/stream.h"

// GetStr / StrIs flags.
constexpr int kStrNative = 1;   // return the text in the native character set
constexpr int kStrDefault = 8;  // no text for the number: use the default text

// The engine reads at most this many bytes of one string.
constexpr std::size_t kStrMax = 512;

// Reads string `number` into out (size bytes, zero-filled first; at most
// size - 1 bytes kept, always terminated). With kStrNative the text is
// converted to native within `size`, cut at a character boundary.
// A number the strings file has no text for gives `def` (or "" when def is
// null) with kStrDefault; without it the string is one the program needs,
// and its absence ENDS THE RUN: "Could not get string #%d." and "  The
// strings file has no text for it." on `stream` (standard error when null),
// exit code 5. So does an engine failure ("Could not get string #%d." and
// the engine error).
// Returns out.
char* GetStr(int number, int flags, char* out, std::size_t size, const char* def,
             Stream* stream);

// True when the first `length` characters of text equal string `number`
// (read with GetStr(number, flags, ..., def, stream)); length 0 compares the
// whole text, including its end. Case counts. Ends the run as GetStr does.
bool StrIs(int number, int flags, const char* text, std::size_t length, const char* def,
           Stream* stream);
