// The full-text index of a dataset: FTS5 table doc_text in dataset.db, one row
// per indexed document (rowid = document number), columns in
// qlwin/textindex_columns.h. Texts are stored as UTF-8 so that the tokenizer
// folds case; searches go through qlwin/search.cc.
//
// What a row holds: the profile's name, author, type, application and custom
// text fields, the comment, and the text of the current file when it is plain
// text (no NUL byte in its first 16 MiB; UTF-8 taken as it is, anything else
// read as Windows-1252). Other files contribute their profile only.
#pragma once

#include <sqlite3.h>

#include <cstdint>

// Creates doc_text when missing. 0 or a negative detail.
int TextIndexCreateSchema(sqlite3* db);

// Inside an open write operation: asks for the entry of doc to be
// (re)built / removed. The work is held with the open group and done by
// FlushTextIndex, right before the group commits (and before a search), from
// the profile, comment and file as they are then; it goes with the group
// (or the operation, or the unit) when that is undone. 0 or -1 with the
// detail recorded (-101 when the profile does not exist).
int TextIndexPut(uint32_t doc);
int TextIndexRemove(uint32_t doc);

// Does the held text-index work of the open group (outside any operation).
// 0, or -1 after the group was rolled back (its index work cannot be kept
// half done).
int FlushTextIndex();

// True when doc has an entry (the held work of the open group included).
bool TextIndexHas(uint32_t doc);
