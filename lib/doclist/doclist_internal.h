// Pieces of the document-list walk shared between its files.
#pragma once

#include "lib/doclist/doclist.h"

// The unsigned 32-bit decimal at the start of text into *doc: reading stops
// at the first non-digit (*end, when given, is set there); no leading
// digits give 0. False for a number beyond 4294967295, which names no
// document (*doc is then 0).
bool ReadDocNumber(const char* text, DocNumber* doc, const char** end = nullptr);

// The document number of one line of a document-number file: characters up
// to the first digit are passed over, and only the first kDocListLineMax
// characters count. False when its number is beyond 32 bits.
bool LineDocNumber(const char* line, size_t length, DocNumber* doc);

// The walk of ProcessDocumentList: ExpandDocumentList, but the routine gets
// the document's profile too when the walk has it already: a range reads
// its batches with one cursor, and hands each profile as that read gave it
// as long as a read now would give the same (qlwin_readahead.h); otherwise,
// and for every other item, `profile` is null and the routine reads it.
// The routine may change the profile it gets (the walk does not use it again).
using PrereadRoutine = int (*)(DocNumber doc, ProfileRecord* profile, void* context);
int ExpandDocumentListPreread(const char* const* items, PrereadRoutine routine, void* context,
                              const char* userCode, Stream* err);
