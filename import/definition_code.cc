// The code of a definition line: items, literals, variables, operators.
#include <cstdarg>
#include <cstring>

#include "import/definition_internal.h"
#include "lib/charset/utf8.h"

namespace {

// Turns the code of one definition line into a list of items, each a reference plus the character
// that joins it to the next value. ParseDefinitionCode alternates between reading a value and
// reading the operator after it. Numbers become text-field references, names are looked up in the
// variable table, and quoted text goes into the literal pool under a negative reference that
// LiteralText resolves. The pool belongs to the whole definition, so its limits span all lines. A
// failure fills the fault and hands back its exit code, which callers return directly.
struct Variable {
  const char* name;
  int16_t ref;
};
constexpr Variable kVariables[] = {
    {"WPNAME", kRefWPName},         {"WPTYPE", kRefWPType},       {"WPSUBJECT", kRefWPSubject},
    {"WPAUTHOR", kRefWPAuthor},     {"WPTYPIST", kRefWPTypist},   {"WPABSTRACT", kRefWPAbstract},
    {"WPACCOUNT", kRefWPAccount},   {"WPKEYWORDS", kRefWPKeywords}, {"FILEDATE", kRefFileDate},
};

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
const char* SkipBlanks(const char* p) {
  while (IsBlank(*p)) ++p;
  return p;
}
bool IsOperator(char c) { return c == '+' || c == '~' || c == '-'; }

// Stores a literal in the pool; false when the pool is full.
bool SaveLiteral(LiteralPool* pool, const char* text, std::size_t len, int* index) {
  // The extra byte is for the terminator: after a 1500-character literal (1501 bytes used), one of
  // 600 needs 601 more, and 2102 exceeds 2048. A refusal leaves the pool unchanged.
  if (pool->count == kMaxLiterals || pool->used + len + 1 > kLiteralPoolSize) return false;
  *index = pool->count;
  pool->start[pool->count++] = static_cast<uint16_t>(pool->used);
  std::memcpy(pool->text + pool->used, text, len);
  pool->text[pool->used + len] = '\0';
  pool->used += len + 1;
  return true;
}

}  // namespace

int DefinitionError(DefinitionFault* fault, int code, const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatCut(fault->message, sizeof fault->message, format, args);
  va_end(args);
  fault->exitCode = code;
  fault->notice = true;
  return code;
}

// With notice false, EndOnDefinitionFault exits without printing a second message.
int DefinitionErrorShown(DefinitionFault* fault, int code) {
  fault->exitCode = code;
  fault->notice = false;
  fault->message[0] = '\0';
  return code;
}

const char* LiteralText(const Definition& def, int ref) {
  // References count down from -1, so with 3 literals -1 to -3 are valid; anything else gives an
  // empty string.
  if (ref >= 0 || -ref > def.literals.count) return "";
  return def.literals.text + def.literals.start[-ref - 1];
}

int ParseDefinitionCode(const char* code, const char* fieldName, bool debug, Definition* def,
                        DefinitionEntry* entry, DefinitionFault* fault) {
  const char* p = code;
  int n = 0;
  while (*p != '\0' && n < kMaxCodeItems) {
    int16_t ref = kRefNone;
    if (*p == '"') {
      const char* close = std::strchr(p + 1, '"');
      if (close == nullptr) {
        return DefinitionError(fault, kExitDefCode,
                               "Error in definition file for field: %s.\n"
                               "A literal string has no closing double quote.\n",
                               fieldName);
      }
      int index = 0;
      if (!SaveLiteral(&def->literals, p + 1, static_cast<std::size_t>(close - p - 1), &index)) {
        return DefinitionError(fault, kExitDefCode,
                               "Error in definition file for field: %s.\n"
                               "The Definition file holds more literal strings than fit: "
                               "at most %d, of %zu bytes together.\n",
                               fieldName, kMaxLiterals, kLiteralPoolSize);
      }
      if (debug) PrintMsg("Save lit string %d: %s\n", index, LiteralText(*def, -(index + 1)));
      ref = static_cast<int16_t>(-(index + 1));
      p = close + 1;
    } else {
      p = SkipBlanks(p);
      if (*p >= '0' && *p <= '9') {
        unsigned long number = 0;
        for (; *p >= '0' && *p <= '9'; ++p) {
          // Stops accumulating once past the limit, so a long run of digits cannot overflow:
          // "6500" stays at 65 and is still refused below.
          if (number <= kMaxTextFields) number = number * 10 + static_cast<unsigned>(*p - '0');
        }
        if (number > kMaxTextFields) {
          PrintMsg("Error in definition file for field: %s.\n", fieldName);
          PrintMsg("Maximum number of fields exceeded (%d).\n", kMaxTextFields);
          return DefinitionErrorShown(fault, kExitDefCode);
        }
        if (number == 0) {
          return DefinitionError(fault, kExitDefCode,
                                 "Error in definition file for field: %s.\n"
                                 "Text file fields are numbered from 1; 0 is not a field.\n",
                                 fieldName);
        }
        ref = static_cast<int16_t>(number);
      } else {
        // The name runs up to a quote, an operator or the end. Blanks inside it count, so "WPNAME
        // +1" looks up "WPNAME " and fails.
        const char* start = p;
        while (*p != '\0' && *p != '"' && !IsOperator(*p)) ++p;
        const std::size_t len = static_cast<std::size_t>(p - start);
        // Must come before the copy, since name holds just this many characters and a terminator.
        if (len > kVariableNameChars) {
          return DefinitionError(fault, kExitDefCode,
                                 "Error in definition file for field: %s.\n"
                                 "A variable's string length is longer than %zu characters.\n",
                                 fieldName, kVariableNameChars);
        }
        char name[kVariableNameChars + 1];
        for (std::size_t i = 0; i < len; ++i) {
          char c = start[i];
          name[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
        }
        name[len] = '\0';
        if (debug) PrintMsg("litvar (WP Summ or other):  %s\n", name);
        for (const Variable& v : kVariables) {
          if (std::strcmp(v.name, name) == 0) ref = v.ref;
        }
        // An empty item, as between the operators of "1++2", also ends here with an empty name.
        if (ref == kRefNone) {
          PrintMsg("Error in definition file.  The field name %s is invalid.\n", name);
          return DefinitionErrorShown(fault, kExitDefCode);
        }
        // Finish reads these flags after the last line to decide whether a path line is required
        // and must go first.
        if (IsWPSummRef(ref)) def->usesWPSumm = true;
        if (ref == kRefFileDate) def->usesFileDate = true;
      }
    }
    if (debug) PrintMsg("  Field num %d\n", ref);
    if (IsTextFieldRef(ref) && ref > def->textFields) def->textFields = ref;

    p = SkipBlanks(p);
    char join = 0;
    // '+' joins with a blank and '~' with a newline; '-' and the end of the code join with
    // nothing.
    if (*p == '+') {
      join = ' ';
    } else if (*p == '~') {
      join = '\n';
    } else if (*p != '\0' && *p != '-') {
      return DefinitionError(fault, kExitDefOperator,
                             "Invalid field separator in Definition file. (%c)\n", *p);
    }
    // No join character shows as a blank: a NUL would end the line early.
    if (debug) PrintMsg("  Append char is %d (%c)\n", join, join != 0 ? join : ' ');
    // A trailing operator is accepted: "7+" gives one item whose join is a blank.
    if (*p != '\0') ++p;
    p = SkipBlanks(p);
    entry->items[n++] = CodeItem{ref, join};
  }
  // Text is left only when the item limit stopped the loop.
  if (*p != '\0') {
    return DefinitionError(fault, kExitDefComplex,
                           "Definition file Code too complex.\n"
                           "  Only %d fields can be concatenated together.\n",
                           kMaxCodeItems);
  }
  entry->itemCount = n;
  // A full list has no end marker, so itemCount is the bound to rely on.
  if (n < kMaxCodeItems) entry->items[n] = CodeItem{kRefNone, 0};
  return 0;
}
