// The /noval switch of QLFixLF: From/To pairs for the Location edit.
#pragma once

#include <cstddef>

#include "fixloc/fix_state.h"

// The /noval switch handler (called as each /noval is met). With a value,
// From is the text before the first comma and To the text after it up to
// the next comma or the end; without a value the pair is asked for on the
// screen. ENDS THE RUN: a sixteenth pair ("\nToo Many /NOVAL switches.  Only
// %d allowed.\n", exit code 10); a value without a To ("No To value given.
// (%s)\n", usage text, exit code 1), one with an empty From ("No From value
// given. (%s)\n", usage, exit 1), a From or To of more than 80 characters
// or with a character the internal set lacks (its message, usage, exit 1).
// A typed From or To with such a text is asked again.
void NovalSwitch(const char* value);

// Splits a /noval value (native). False when there is no comma or nothing
// follows it (no To value).
bool SplitLocationPair(const char* value, char* from, char* to, std::size_t size);
