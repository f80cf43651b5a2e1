// ParseText and NextField.
#include "import/parse_text.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "lib/charset/cp1252.h"
#include "lib/charset/utf8.h"
#include "lib/console/console.h"

namespace {

// The C library's white-space set, on bytes (locale-independent).
bool IsWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Blanks are skipped around fields; the separator never is one, so a tab
// separator keeps its empty fields.
struct Blanks {
  // Set for each call, because what counts as a blank depends on the separator in use.
  char separator;
  bool operator()(char c) const { return c != separator && IsWhiteSpace(c); }
};

// Stops at the end of the string at the latest, since the terminating NUL is not white space. The
// template serves both read-only and writable text.
template <typename Char>
Char* SkipBlanks(Char* p, Blanks blank) {
  while (blank(*p)) ++p;
  return p;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Does the delimiter at p close its quoted field?
bool ClosesField(const char* p, char separator, char delimiter) {
  const Blanks blank{separator};
  const char* q = SkipBlanks(p + 1, blank);
  if (*q == '\0') return true;
  if (*q != separator) return false;
  const char* r = SkipBlanks(q + 1, blank);
  // In "a", 5 the digit closes the field. In "a", b "c" a word follows and another quote comes
  // later, so the quote after a is text.
  return *r == delimiter || IsDigit(*r) || std::strchr(r, delimiter) == nullptr;
}

// The caller's errno is kept, as strtol may set it. Text without a number gives 0, and 99999999999
// is held to high.
long DecimalValue(const char* text, long low, long high) {
  int saved = errno;
  long v = std::strtol(text, nullptr, 10);
  errno = saved;
  return v < low ? low : v > high ? high : v;
}

// Copies text into a text output: at most width - 1 bytes when a width is
// given, never more than the output holds.
void StoreText(const ParseOut& out, const char* text, std::size_t width, bool upper) {
  // The limit includes the terminator: width 5 into 16 bytes stores 4 bytes, and width 0 means no
  // width was given.
  std::size_t limit = out.size;
  if (width > 0 && width < limit) limit = width;
  char* target = static_cast<char*>(out.target);
  CopyCut(target, limit, text);
  if (upper) UpperNativeInPlace(target);
}

}  // namespace

int NextField(char** cursor, char** field, int separator, int delimiter) {
  // A blank (space) separator means ",", a blank delimiter none; a tab
  // (/fldsep=9) is a separator like any other character.
  const char sep = separator == 0 || separator == ' ' ? ',' : static_cast<char>(separator);
  // NUL stands for "no quoting", which the test for an opening delimiter checks.
  const char delim = delimiter == 0 || delimiter == ' ' ? '\0' : static_cast<char>(delimiter);
  const Blanks blank{sep};
  char* p = SkipBlanks(*cursor, blank);
  // The field points at the terminator, so callers get an empty string, not a null pointer.
  // Further calls give the same result.
  if (*p == '\0') {
    *field = p;
    *cursor = p;
    return kParseMissing;
  }
  const bool quoted = delim != '\0' && *p == delim;
  if (quoted) ++p;
  char* start = p;
  while (*p != '\0') {
    if (!quoted && *p == sep) break;
    if (quoted && *p == delim && ClosesField(p, sep, delim)) break;
    ++p;
  }
  // Only remembered here: for an unquoted field this is the separator itself, and ending the field
  // now would erase it before the step that skips it.
  char* end = p;
  int result = kParseDone;
  if (quoted) {
    if (*p == delim)
      ++p;
    else
      result = kParseMissing;  // ran to the end of the line unclosed
  }
  p = SkipBlanks(p, blank);
  // Exactly one separator is taken, so "a,,b" still has its empty middle field, while "a," leaves
  // nothing for the next call.
  if (*p == sep) ++p;
  *end = '\0';
  *field = start;
  *cursor = p;
  return result;
}

int ParseText(int mode, ParseSource source, int separator, int delimiter, const char* codes,
              std::initializer_list<ParseOut> outputs) {
  char line[kTextLineSize];
  if ((mode & kParseFromFile) != 0 && source.file != nullptr) {
    if (ReadTextLine(source.file, line, sizeof line) < 0) return kParseEnd;
  } else if ((mode & kParseFromFile) == 0 && (mode & kParseFromText) != 0 &&
             source.text != nullptr) {
    CopyCut(line, sizeof line, source.text);
  } else {
    FilePrintf(StdErr, "Invalid flag value to ParseText()\n");
    return kParseBadMode;
  }

  const ParseOut* next = outputs.begin();
  // An output is used up only when its kind fits. On a mismatch it stays next in line for a later
  // code.
  auto take = [&](ParseOut::Kind kind) -> const ParseOut* {
    if (next == outputs.end() || next->kind != kind) return nullptr;
    return next++;
  };

  int result = kParseDone;
  char* cursor = line;
  for (const char* c = codes; c != nullptr && *c != '\0';) {
    std::size_t width = 0;
    if (*c == '*') {
      ++c;
      if (const ParseOut* w = take(ParseOut::Kind::kWidth)) width = w->size;
    } else {
      while (IsDigit(*c)) {
        // Growth stops once the width reaches the line size, so a long run of digits cannot
        // overflow; such a width no longer limits anything.
        if (width < kTextLineSize) width = width * 10 + static_cast<std::size_t>(*c - '0');
        ++c;
      }
    }
    if (*c == '\0') break;
    const char letter = *c++;
    const char code = letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 32) : letter;
    char* field = nullptr;
    // R leaves the cursor where it is, so "RS" stores the whole line and then its first field.
    if (code != 'R') {
      int rc = NextField(&cursor, &field, separator, delimiter);
      // A missing field is remembered but does not end the loop: later codes still run and store
      // empty text or 0.
      if (rc != kParseDone) result = rc;
    }
    const ParseOut* out = nullptr;
    switch (code) {
      case '.':
        break;
      case 'I':
        if ((out = take(ParseOut::Kind::kInt16)) != nullptr)
          *static_cast<int16_t*>(out->target) =
              static_cast<int16_t>(DecimalValue(field, INT16_MIN, INT16_MAX));
        break;
      case 'L':
        if ((out = take(ParseOut::Kind::kInt32)) != nullptr)
          *static_cast<int32_t*>(out->target) =
              static_cast<int32_t>(DecimalValue(field, INT32_MIN, INT32_MAX));
        break;
      case 'R':
      case 'S':
      case 'U':
        if ((out = take(ParseOut::Kind::kText)) != nullptr && out->size > 0)
          StoreText(*out, code == 'R' ? cursor : field, width, code == 'U');
        break;
      default:
        FilePrintf(StdErr, "ParseText():  Invalid code %c\n", letter);
        // Goes to the next code, passing over the report about a missing output, which would be a
        // second message for the same letter.
        continue;
    }
    if (code != '.' && out == nullptr) FilePrintf(StdErr, "ParseText():  No output for code %c\n", letter);
  }
  return result;
}
