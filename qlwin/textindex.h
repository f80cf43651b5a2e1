// The full-text index of a dataset: one entry per indexed document, kept by
// the back end (FTS5 in dataset.db, or tsvector with a GIN index on a
// PostgreSQL server; qlwin/store_backend.h), columns in
// qlwin/textindex_columns.h. Texts are handed over as UTF-8 so that case and
// diacritics fold; searches go through qlwin/search.cc.
//
// What an entry holds: the profile's name, author, type, application and custom
// text fields, the comment, and the text of the current file when it is plain
// text (no NUL byte in its first 16 MiB; UTF-8 taken as it is, anything else
// read as Windows-1252). Other files contribute their profile only.
#pragma once

#include <cstdint>

// Inside an open write operation: asks for the entry of doc to be
// (re)built / removed. The work is held with the open group and done by
// FlushTextIndex, right before the group commits (and before a search), from
// the profile, comment and file as they are then; it goes with the group
// (or the operation, or the unit) when that is undone. A savepoint made
// FTS5 write out what it holds for the transaction, so indexing at once cost
// one index segment per document in a group of multi-statement operations.
// 0 or -1 with the detail recorded (-101 when the profile does not exist;
// `profile`, when given, is the document's profile as stored: it exists).
int TextIndexPut(uint32_t doc, const void* profile = nullptr);
int TextIndexRemove(uint32_t doc);

// Does the held text-index work of the open group (outside any operation).
// 0, or -1 after the group was rolled back (its index work cannot be kept
// half done).
int FlushTextIndex();

// True when doc has an entry (the held work of the open group included).
bool TextIndexHas(uint32_t doc);
