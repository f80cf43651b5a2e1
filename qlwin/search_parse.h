// QuickSeek search strings, parsed into a full-text query that SQLite FTS5 runs.
//
// Grammar (keywords and field names in any case):
//   expr    := and-expr { "or" and-expr }
//   and-expr:= unary { ["and"] unary }        adjacent terms are joined by "and"
//   unary   := "not" unary | "(" expr ")" | term
//   term    := [field ":"] ( word | "phrase" )
//   word    := characters up to a blank, "(", ")" or a double quote; a trailing
//              "*" makes it a prefix (smi* finds smith)
//   field   := name author type application comment text Custom01 ... custom16
// "not" binds tighter than "and", "and" tighter than "or". To search for one of
// the keywords itself, quote it ("and").
//
// The text never reaches FTS5 as it was typed: every word and phrase becomes a
// quoted FTS5 string (inner quotes doubled), field names are mapped to the
// index's own column names, and the operators are rebuilt from the parse tree.
// Unary "not" has no FTS5 form, so the tree is reduced to one FTS5 expression
// that is either the set of hits or its complement among indexed documents
// ("a and not b" = a NOT b; "not a or not b" = complement of (a AND b)).
#pragma once

#include <string>
#include <string_view>

struct QuickSeekQuery {
  std::string match;        // FTS5 query text (bound as a parameter, never spliced)
  bool complement = false;  // true: the hits are the indexed documents NOT matching
};

// `text` is in the internal character set (Windows-1252). False with a reason in
// `why` for a malformed string (empty, unbalanced, an operator without operand,
// an unknown field, an unterminated or empty phrase, nesting deeper than 64, or
// a query FTS5 could not take: more than 30 parentheses deep once chains of
// one operator are joined, "(a AND b AND c)").
bool ParseQuickSeek(std::string_view text, QuickSeekQuery* out, std::string* why);
