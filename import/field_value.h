// One definition entry's value for one text-file line: its items joined,
// with the document file's summary and date read when an item needs them.
#pragma once

#include <cstddef>

#include "import/definition.h"
#include "import/imp_state.h"
#include "lib/console/stream.h"

// The value buffer of one field: 4095 bytes of native text and the end.
constexpr std::size_t kValueSize = 4096;

// Builds the value of `entry` into value (kValueSize bytes, native): for
// each item its text - a literal, text-file field n (fields[n - 1]), a WP
// summary field or FILEDATE - then its join character. A value that would
// not fit is cut at a character boundary. The first variable item reads
// what the definition uses of the document file named by the path value
// (`path`, internal) into *file, once per line:
//   the summary: an empty path gives "PATH is empty but must be valid for
//   WP Summary fields." and 200; ReadWPSumm failing gives "Getting WP
//   Summary information for file %s failed.\n" and 200;
//   the file date: "Could not get FILEDATE information for file %s.\n"
//   and 200 when the file's date cannot be read.
// Messages go to err. 0 when built.
int BuildValue(const Definition& def, const DefinitionEntry& entry, char* const* fields,
               const char* path, ImpFileValues* file, char* value, Stream* err, bool debug);
