// Reading the definition file: lines, fields and their limits, tables, and
// the checks after the last line.
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <utility>

#include "import/definition_internal.h"
#include "import/parse_text.h"
#include "import/text_line.h"
#include "lib/charset/utf8.h"
#include "lib/engine/file_handles.h"
#include "lib/profile/field_table.h"

namespace {

// True when a and b name one file: the same text, or the same file system
// object.
bool SameFile(const char* a, const char* b) {
  if (std::strcmp(a, b) == 0) return true;
  struct stat sa, sb;
  return stat(FileSystemName(a), &sa) == 0 && stat(FileSystemName(b), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Does the line have a second field, the code? (An empty code between two
// separators counts; a line that ends after the field name does not.)
bool HasCodeField(const char* line) {
  char copy[kTextLineSize];
  std::snprintf(copy, sizeof copy, "%s", line);
  char* cursor = copy;
  char* field = nullptr;
  NextField(&cursor, &field, ',', 0);
  return NextField(&cursor, &field, ',', 0) == kParseDone;
}

struct Limit {
  const char* what;
  const char* text;
  std::size_t max;
};

// Builds the entry's translation table, after refusing a table that would
// replace another's built file or its own source.
int BuildEntryTable(const char* source, const DefinitionOptions& options, const Definition& def,
                    DefinitionEntry* entry, const char* fieldName, DefinitionFault* fault) {
  char built[kPathSize];
  if (!BuiltTablePath(built, sizeof built, options.tdir, source)) {
    return DefinitionError(fault, kExitDefCode,
                           "Error in definition file for field: %s.\n"
                           "The translation table %s would be built as a path longer than %zu "
                           "characters.\n",
                           fieldName, source, kPathSize - 1);
  }
  for (int i = 0; i < def.count; ++i) {
    const DefinitionEntry& other = def.entries[i];
    if (other.table.path[0] == '\0' || std::strcmp(other.table.path, built) != 0) continue;
    if (!SameFile(other.tableSource, source)) {
      return DefinitionError(fault, kExitDefCode,
                             "Translation tables %s and %s are different files with the same "
                             "name.\n   Both would be built as %s.\n",
                             other.tableSource, source, built);
    }
  }
  if (SameFile(source, built)) {
    return DefinitionError(fault, kExitDefCode,
                           "Error in definition file for field: %s.\n"
                           "The translation table %s would be built over itself.\n",
                           fieldName, source);
  }
  RequestHandle();
  RequestHandle();
  int rc = BuildTable(source, built, StdOut);
  ReleaseHandle();
  ReleaseHandle();
  if (rc != kDone) return DefinitionErrorShown(fault, kExitDefCode);
  std::snprintf(entry->table.path, sizeof entry->table.path, "%s", built);
  return 0;
}

// One line of the file: the next entry of def, or a fault.
int ReadLine(const char* line, const DefinitionOptions& options, Definition* def,
             DefinitionFault* fault) {
  static char whole[kTextLineSize], name[kTextLineSize], code[kTextLineSize],
      flag[kTextLineSize], table[kTextLineSize], deflt[kTextLineSize];
  int rc = ParseText(kParseFromText, line, ',', 0, "RSSSSS",
                     {ParseOut::Text(whole), ParseOut::Text(name), ParseOut::Text(code),
                      ParseOut::Text(flag), ParseOut::Text(table), ParseOut::Text(deflt)});
  if (options.debug) PrintMsg("DEf file Line: %s\n", whole);
  if (rc != kParseDone && code[0] == '\0' && !HasCodeField(line)) {
    return DefinitionError(fault, kExitDefLineFormat,
                           "Invalid formatted line in Definition file.\n   Line was: [%s]\n",
                           whole);
  }
  if (def->count == kMaxDefinitionLines) {
    return DefinitionError(fault, kExitDefTooManyLines,
                           "Maximum number of lines in Definition file exceeded.  Max is: %d\n",
                           kMaxDefinitionLines);
  }
  // No field name is near its 81-character limit: a longer one is refused
  // here as unknown.
  const int field = FindField(name, NotForImport, StdOut);
  if (field < 0) {
    return DefinitionError(fault, kExitDefFieldName,
                           "Invalid field name in Definition file.  Field=%s\n"
                           "     Line was: [%s]\n",
                           name, whole);
  }
  const char* fieldName = FieldName(field);
  const Limit limits[] = {{"validate flag", flag, kValidateFlagChars},
                          {"table file name", table, kTableNameChars},
                          {"default value", deflt, kDefaultValueChars}};
  for (const Limit& l : limits) {
    if (std::strlen(l.text) > l.max) {
      return DefinitionError(fault, kExitDefCode,
                             "Error in definition file for field: %s.\n"
                             "The %s is longer than %zu characters.\n",
                             fieldName, l.what, l.max);
    }
  }

  DefinitionEntry& entry = def->entries[def->count];
  entry = DefinitionEntry{};
  entry.field = field;
  if (field == FN_PATH) def->pathEntry = def->count;
  if (field == FN_CREATOR) def->creatorEntry = def->count;
  if (field == FN_TYPE) def->typeEntry = def->count;
  if ((rc = ParseDefinitionCode(code, fieldName, options.debug, def, &entry, fault)) != 0)
    return rc;
  entry.validate = flag[0] == 'Y' || flag[0] == 'y';
  if (table[0] != '\0') {
    CopyCut(entry.tableSource, sizeof entry.tableSource, table);  // both within their limits
    CopyCut(entry.defaultValue, sizeof entry.defaultValue, deflt);
    if ((rc = BuildEntryTable(table, options, *def, &entry, fieldName, fault)) != 0) return rc;
  }
  ++def->count;
  return 0;
}

// The checks after the last line, and the path entry moved to the front.
int Finish(const DefinitionOptions& options, Definition* def, DefinitionFault* fault) {
  if (def->typeEntry < 0) {
    return DefinitionError(fault, kExitDefOperator,
                           "The Type field was not defined in the Definitions file.\n");
  }
  if (options.debug) PrintMsg("Creator field is %d\n", def->creatorEntry);
  if (def->creatorEntry < 0) {
    return DefinitionError(fault, kExitDefComplex,
                           "The Creator field was not defined in the Definitions file.\n");
  }
  if (def->usesWPSumm && def->pathEntry < 0) {
    return DefinitionError(fault, kExitDefNoPath,
                           "The path field must be defined in the Definitions file\n"
                           "when WP Summary field are used.\n");
  }
  // The values that read the document file (WP summary fields, FILEDATE)
  // need the path value: the path line is built first.
  if ((def->usesWPSumm || def->usesFileDate) && def->pathEntry > 0) {
    const int p = def->pathEntry;
    std::swap(def->entries[0], def->entries[p]);
    if (def->creatorEntry == 0) def->creatorEntry = p;
    if (def->typeEntry == 0) def->typeEntry = p;
    def->pathEntry = 0;
  }
  return 0;
}

}  // namespace

int ReadDefinition(const char* path, const DefinitionOptions& options, Definition* def,
                   DefinitionFault* fault) {
  *def = Definition{};
  *fault = DefinitionFault{};
  Stream* file = OpenLog(path, "rt", "Definition", kOpenReport, StdErr);
  if (file == nullptr) return DefinitionErrorShown(fault, kExitNoFile);

  static char line[kTextLineSize];
  TextLineInfo info;
  int rc = 0;
  while (rc == 0 && ReadTextLine(StreamFile(file), line, sizeof line, &info) >= 0) {
    if (info.cut) {
      rc = DefinitionError(fault, kExitDefCode,
                           "Line in Definition file longer than %zu characters.\n"
                           "   Line was: [%s]\n",
                           kTextLineChars, line);
    } else if (info.nul) {
      rc = DefinitionError(fault, kExitDefCode,
                           "Line in Definition file holds a NUL byte (not a text file?).\n"
                           "   Line was: [%s]\n",
                           line);
    } else {
      rc = ReadLine(line, options, def, fault);
    }
  }
  // A read error (a directory named as the file, say) is no empty file.
  if (rc == 0 && std::ferror(StreamFile(file))) {
    rc = DefinitionError(fault, kExitNoFile, "Error reading the Definition file: %s\n", path);
  }
  CloseLog(file);
  return rc != 0 ? rc : Finish(options, def, fault);
}

[[noreturn]] void EndOnDefinitionFault(const DefinitionFault& fault, Stream* err) {
  if (fault.notice) FatalMsg(fault.exitCode, err, "%s", fault.message);
  ExitProgram(fault.exitCode);
}

void ReleaseDefinitionTables(Definition* def, bool debug) {
  for (int i = 0; i < def->count; ++i) {
    TranslationTable& table = def->entries[i].table;
    CloseTable(&table);
    if (table.path[0] == '\0') continue;
    if (debug)
      PrintMsg("Delete: %s\n", table.path);
    else
      RemoveFile(table.path);
  }
}
