// How an item of a Document Specification List is read.
#include "lib/doclist/doclist.h"
#include "lib/doclist/doclist_internal.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

}  // namespace

// The order of the tests decides: "CD12" is Compound only because that test precedes the digit
// check, which would make it File. An empty item gives Number, a lone "-" gives Range.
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

bool ReadDocNumber(const char* text, DocNumber* doc, const char** end) {
  uint64_t v = 0;
  bool fits = true;
  for (; IsDigit(*text); ++text) {
    // After an overflow the remaining digits are still skipped, so end lands past the whole
    // number; 4294967296 gives false and 0.
    if (!fits) continue;
    v = v * 10 + static_cast<uint64_t>(*text - '0');
    fits = v <= 0xFFFFFFFFull;
  }
  if (end != nullptr) *end = text;
  *doc = fits ? static_cast<DocNumber>(v) : 0;
  return fits;
}

// Takes the first run of digits, so "Doc 12-15" gives 12; a line without digits gives 0 and true.
// A number crossing the 255-character limit is cut there.
bool LineDocNumber(const char* line, size_t length, DocNumber* doc) {
  if (length > static_cast<size_t>(kDocListLineMax)) length = kDocListLineMax;
  size_t i = 0;
  while (i < length && !IsDigit(line[i])) ++i;
  uint64_t v = 0;
  for (; i < length && IsDigit(line[i]); ++i) {
    v = v * 10 + static_cast<uint64_t>(line[i] - '0');
    if (v > 0xFFFFFFFFull) {
      *doc = 0;
      return false;
    }
  }
  *doc = static_cast<DocNumber>(v);
  return true;
}
