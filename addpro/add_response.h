// The response file of a QLAddPro run: the two letters "DO", then one
// entry " %ld C" for each document added, all on one line. An existing
// file that begins with "DO " is appended to; any other is replaced.
#pragma once

#include <cstdint>

#include "lib/console/stream.h"

// Opens the response file `name` (native): appended to when it begins with
// "DO ", else created anew with "DO". The file is a held log (its entries
// follow the commits of the documents they name). ENDS THE RUN with exit
// code 12 when it cannot be written (the failure reported on `err`).
Stream* OpenResponseFile(const char* name, Stream* err);

// The entry of one added document.
void AddResponseEntry(Stream* response, uint32_t doc);
