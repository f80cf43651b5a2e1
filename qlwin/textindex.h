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

// Inside an open write operation: (re)builds / removes the entry of doc.
// 0 or -1 with the detail recorded (-101 when the profile does not exist).
// Each is one statement (an entry is replaced by INSERT OR REPLACE), which
// fails whole: the operation needs no savepoint. `profile`, when given, is
// the document's profile as stored (it is not read again).
int TextIndexPut(uint32_t doc, const void* profile = nullptr);
int TextIndexRemove(uint32_t doc);

// True when doc has an entry.
bool TextIndexHas(uint32_t doc);
