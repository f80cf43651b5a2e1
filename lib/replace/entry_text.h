// A From or To text as typed or given on the command line (native), stored
// as an entry of the change table or the Location pair table (internal).
#pragma once

#include <cstddef>

#include "lib/console/stream.h"

enum class EntryText {
  kStored,          // converted and stored
  kTooLong,         // more characters than the entry holds
  kNoInternalForm,  // not UTF-8, or a character the internal set lacks
};

// Converts `native` to the internal character set into `out` (`capacity`
// bytes, one byte a character). A text the entry cannot hold as given is
// refused rather than stored changed: kTooLong when it has more than
// capacity - 1 characters, kNoInternalForm when the conversion would put '?'
// for a character (an invalid byte sequence included). `out` is empty
// unless kStored.
EntryText StoreEntryText(char* out, std::size_t capacity, const char* native);

// Stores like StoreEntryText; a refused text is reported on `msg` (the
// screen unless another stream is given):
//   "Value longer than %d characters: %s...\n" (its first 20 characters)
//   "Value holds a character that cannot be stored: %s\n"
// True when stored.
bool StoreEntryTextMsg(char* out, std::size_t capacity, const char* native,
                       Stream* msg = StdOut);
