// The text index on a PostgreSQL server: what a document's entry holds (a
// tsvector) and what a QuickSeek query becomes (a tsquery), both built here
// as the text of a value that is bound as a parameter, never as SQL.
//
// Texts are broken into tokens exactly as the index in dataset.db does it:
// by SQLite's own unicode61 tokenizer (case and diacritics folded, letters
// and digits only), run in this process; so a search finds the same documents
// on either back end. An entry holds each token twice: as it is, for words
// searched in any field, and tagged with its field ("c:token", c a letter per
// column of qlwin/textindex_columns.h; a token never holds a ":"), for
// field:word. Positions run on through the fields with a gap between two
// fields, so that a phrase matches within one field only.
//
// What a tsvector cannot hold is left out of the entry: positions past 16383
// (such a token is still found, a phrase there is not), more than 256
// positions of one token, tokens longer than 2047 bytes, and, past about a
// megabyte of entry, the tokens of the rest of a long document's text.
#pragma once

#include <string>
#include <string_view>

#include "qlwin/search_parse.h"
#include "qlwin/textindex_source.h"

// The tokens of a UTF-8 text, in order, as unicode61 gives them. False when
// the tokenizer is not available (SQLite without FTS5: never in our builds).
bool Unicode61Tokens(std::string_view utf8, void (*each)(void* ctx, std::string_view token),
                     void* ctx);

// The entry of a document: the text of its tsvector value.
std::string TsVectorText(const TextColumns& cols);

// The query: the text of its tsquery value, from the query's expression over
// its terms (qlwin/search_parse.h). A term without tokens matches nothing,
// as it does in dataset.db.
std::string TsQueryText(const QuickSeekQuery& query);
