// How an item of a Document Specification List is read.
#include "lib/doclist/doclist.h"
#include "lib/doclist/doclist_internal.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

}  // namespace

DocListItemKind ClassifyDocListItem(const char* item) {
  if (item[0] == '(') return DocListItemKind::Search;
  if (Upper(item[0]) == 'W' && Upper(item[1]) == 'L' && item[2] == '\0') {
    return DocListItemKind::WorkList;
  }
  if (Upper(item[0]) == 'C' && Upper(item[1]) == 'D') return DocListItemKind::Compound;
  bool dash = false;
  for (const char* p = item; *p != '\0'; ++p) {
    if (*p == '-') dash = true;
    else if (!IsDigit(*p)) return DocListItemKind::File;
  }
  return dash ? DocListItemKind::Range : DocListItemKind::Number;
}

DocNumber ReadDocNumber(const char* text) {
  uint64_t v = 0;
  for (; IsDigit(*text); ++text) {
    v = v * 10 + static_cast<uint64_t>(*text - '0');
    // A number beyond 32 bits names no document; keep it at the largest.
    if (v > 0xFFFFFFFFull) v = 0xFFFFFFFFull;
  }
  return static_cast<DocNumber>(v);
}
