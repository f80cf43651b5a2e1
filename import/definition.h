// The import's definition file: one line per profile field, saying which
// text-file fields, literal texts and values from the document file are
// joined into the field's value, whether it is validated, and through which
// translation table it goes. Read once at start-up into a Definition, the
// build plan the import run follows on every text-file line.
//
// A line: field name, code, validate flag, table file name, default,
// separated by commas (no quoting; a double quote belongs to the code).
// A code: items joined by operators - a text-file field number 1..64, a
// literal in double quotes, or a variable (WPNAME, WPTYPE, WPSUBJECT,
// WPAUTHOR, WPTYPIST, WPABSTRACT, WPACCOUNT, WPKEYWORDS, FILEDATE, any
// case); after an item "+" appends a blank, "~" a line feed, "-" nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "import/translation_table.h"
#include "lib/console/stream.h"
#include "lib/report/report.h"

constexpr int kMaxDefinitionLines = 64;
constexpr int kMaxCodeItems = 32;
constexpr int kMaxTextFields = 64;
constexpr int kMaxLiterals = 51;
constexpr std::size_t kLiteralPoolSize = 2048;  // literal text, terminators included

// Limits of a line's fields, in bytes.
constexpr std::size_t kFieldNameChars = 81;
constexpr std::size_t kValidateFlagChars = 81;
constexpr std::size_t kTableNameChars = kPathSize - 1;  // 139
constexpr std::size_t kVariableNameChars = 80;

// Exit codes of definition-file errors.
constexpr int kExitDefLineFormat = 10;   // a line without a code
constexpr int kExitDefFieldName = 11;    // unknown or excluded field name
constexpr int kExitDefTooManyLines = 12; // more than 64 lines
constexpr int kExitDefCode = 13;         // a bad item, literal or field; a table not built
constexpr int kExitDefOperator = 14;     // invalid operator; no type line
constexpr int kExitDefComplex = 15;      // more than 32 items; no creator line
constexpr int kExitDefNoPath = 16;       // WP variables without a path line

// References of code items.
constexpr int16_t kRefNone = 0;
// 1..64: text-file field n
constexpr int16_t kRefWPName = 65, kRefWPType = 66, kRefWPSubject = 67, kRefWPAuthor = 68,
                  kRefWPTypist = 69, kRefWPAbstract = 70, kRefWPAccount = 71,
                  kRefWPKeywords = 72, kRefFileDate = 73;
// -1, -2, ...: literal 1, 2, ... in the order of the whole file

inline bool IsTextFieldRef(int ref) { return ref >= 1 && ref <= kMaxTextFields; }
inline bool IsWPSummRef(int ref) { return ref >= kRefWPName && ref <= kRefWPKeywords; }
inline bool IsLiteralRef(int ref) { return ref < 0; }

struct CodeItem {
  int16_t ref;  // as above
  char join;    // appended after the item's value: ' ', '\n', or 0 for none
};

struct DefinitionEntry {
  int field = -1;         // FieldTable index
  bool validate = false;  // validate flag began with Y or y
  char tableSource[kPathSize] = "";  // the table file name as given, "" = none
  TranslationTable table;            // its built file (table.path "" = none)
  char defaultValue[kDefaultValueChars + 1] = "";
  int itemCount = 0;
  CodeItem items[kMaxCodeItems] = {};  // items[itemCount].ref == kRefNone when < 32
};

struct LiteralPool {
  int count = 0;
  std::size_t used = 0;
  uint16_t start[kMaxLiterals] = {};
  char text[kLiteralPoolSize] = {};
};

// The whole definition: entries in the order they are built (the path
// entry first when WP variables or FILEDATE are used), literals, run-wide values.
struct Definition {
  int count = 0;
  DefinitionEntry entries[kMaxDefinitionLines];
  LiteralPool literals;
  int textFields = 0;         // highest text-file field number referenced (0..64)
  bool usesWPSumm = false;    // any WP variable
  bool usesFileDate = false;  // FILEDATE
  // Entries of these fields (the last line naming each), -1 when none; after
  // the swap, so pathEntry is 0 whenever WP variables (or FILEDATE, with a
  // path line) are used.
  int pathEntry = -1, creatorEntry = -1, typeEntry = -1;
};

// The text of literal reference ref (-1, -2, ...), or "" for any other.
const char* LiteralText(const Definition& def, int ref);

struct DefinitionOptions {
  const char* tdir = ".";  // /tdir: where translation tables are built
  bool debug = false;      // /debug lines on the screen
};

// Why reading stopped. The caller ends the run with it (EndOnDefinitionFault).
constexpr std::size_t kDefinitionMessageSize = 512;  // FatalMsg's buffer
struct DefinitionFault {
  int exitCode = 0;
  // true: `message` still has to be shown, through FatalMsg on the error log
  // (with its termination notice); false: everything was shown already.
  bool notice = false;
  char message[kDefinitionMessageSize] = "";
};

// Reads the definition file `path` into *def (reset first), building each
// translation table it names into options.tdir as it goes (2 file handles
// requested and released around each build). 0 when read; otherwise the
// exit code the run must end with, its message in *fault:
//    2  the file does not open ("Cannot open the Definition file: %s" on
//       standard error), or cannot be read ("Error reading the Definition
//       file: %s\n");
//   10  a line without a code: "Invalid formatted line in Definition
//       file.\n   Line was: [%s]\n";
//   11  an unknown or excluded field name (FindField's line on standard
//       output, then "Invalid field name in Definition file.  Field=%s\n
//       Line was: [%s]\n");
//   12  a 65th line;
//   13  a text-file field number above 64 or 0, an unknown variable, a
//       variable name over 80 characters, a literal without its closing
//       quote, a full literal pool, a line or a field over its limit, a NUL
//       byte, a table that could not be built, two different table files
//       that would be built into one file, a table built over its source;
//   14  an invalid operator; no type line;
//   15  more than 32 items in a code; no creator line;
//   16  WP variables without a path line.
// Entries whose tables were built stay in *def when reading stops, so the
// exit step can delete those files (ReleaseDefinitionTables).
int ReadDefinition(const char* path, const DefinitionOptions& options, Definition* def,
                   DefinitionFault* fault);

// ENDS THE RUN with the fault's exit code: FatalMsg on err when the fault
// has a message to show, ExitProgram otherwise.
[[noreturn]] void EndOnDefinitionFault(const DefinitionFault& fault, Stream* err);

// The exit step's part: closes every open table and, per entry with a built
// table, deletes the built file; under debug shows "Delete: %s\n" instead
// and keeps it.
void ReleaseDefinitionTables(Definition* def, bool debug);
