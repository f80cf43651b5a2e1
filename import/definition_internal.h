// Pieces of the definition reader shared by its files.
#pragma once

#include "import/definition.h"
#include "lib/console/console.h"

// Fills *fault with a message to be shown when the run ends; returns code.
int DefinitionError(DefinitionFault* fault, int code, const char* format, ...) QL_PRINTF(3, 4);

// Fills *fault for an error whose messages were shown already; returns code.
int DefinitionErrorShown(DefinitionFault* fault, int code);

// Parses the code of the definition line for field `fieldName` into
// entry's items, its literals into def's pool, and notes the run-wide
// values (highest text-file field, WP variables, FILEDATE). 0, or an exit
// code with *fault filled.
int ParseDefinitionCode(const char* code, const char* fieldName, bool debug, Definition* def,
                        DefinitionEntry* entry, DefinitionFault* fault);
