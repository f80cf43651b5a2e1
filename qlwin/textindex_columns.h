// The columns of the full-text index (table doc_text in dataset.db), one per
// searchable part of a document, and the QuickSeek field names that reach them.
#pragma once

#include <string_view>

struct TextColumn {
  std::string_view column;  // FTS5 column name (fixed here, never user text)
  std::string_view field;   // QuickSeek field name, matched ignoring case
};

// Order = column order of doc_text. Custom fields carry their FieldTable names.
inline constexpr TextColumn kTextColumns[] = {
    {"name", "name"},           {"author", "author"},     {"type", "type"},
    {"application", "application"},
    {"custom01", "Custom01"},   {"custom02", "Custom02"}, {"custom03", "custom03"},
    {"custom04", "custom04"},   {"custom05", "custom05"}, {"custom06", "custom06"},
    {"custom07", "custom07"},   {"custom08", "custom08"}, {"custom09", "custom09"},
    {"custom10", "custom10"},   {"custom11", "custom11"}, {"custom12", "custom12"},
    {"custom13", "custom13"},   {"custom14", "custom14"}, {"custom15", "custom15"},
    {"custom16", "custom16"},
    {"comment", "comment"},     {"text", "text"},
};
inline constexpr int kTextColumnCount = sizeof(kTextColumns) / sizeof(kTextColumns[0]);
inline constexpr int kTextCustomFirst = 4;  // column index of custom01
