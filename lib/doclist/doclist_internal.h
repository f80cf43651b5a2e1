// Pieces of the document-list walk shared between its files.
#pragma once

#include "lib/doclist/doclist.h"

// Unsigned 32-bit decimal at the start of text; reading stops at the first
// non-digit; no leading digits give 0; a larger number gives 0xFFFFFFFF.
DocNumber ReadDocNumber(const char* text);
