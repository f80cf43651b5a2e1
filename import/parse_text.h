// ParseText: splits one formatted line into fields and stores them, by a
// string of code letters, into the caller's variables; NextField, its field
// splitter, is also used alone on the import's text-file lines.
//
// Fields: blanks (space, tab, line feed, vertical tab, form feed, carriage
// return) before a field are skipped; a field ends at the separator, or, when
// it starts with the delimiter (quote character), at a delimiter that closes
// it. A delimiter inside a quoted field closes it when only blanks follow to
// the end of the line, or when blanks and the separator follow and then the
// delimiter, a digit, or text with no delimiter left in the line; any other
// delimiter is text. A separator of 0 or a blank (space) means ","; a
// delimiter of 0 or a blank means fields are never quoted. A separator that
// is itself white space (a tab) is never skipped as a blank, so every field
// between two tabs counts, empty or not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "import/text_line.h"

// ParseText modes.
constexpr int kParseFromFile = 0x01;  // read one line from an open text file
constexpr int kParseFromText = 0x02;  // the line is a given string

// Results of ParseText and NextField.
constexpr int kParseDone = 0;      // every field found
constexpr int kParseEnd = 1;       // end of the file (no output touched)
constexpr int kParseBadMode = 2;   // invalid mode
constexpr int kParseMissing = 100; // a field was missing, or a quoted field
                                   // lacked its closing delimiter

// Takes the next field at *cursor: terminates it in place, sets *field to
// its start and moves *cursor past the field, its closing delimiter and its
// separator. kParseDone, or kParseMissing when no field was left (the field
// is then empty) or a quoted field ran to the end of the line unclosed.
int NextField(char** cursor, char** field, int separator, int delimiter);

// The source of a ParseText line: an open text file (mode 1) or a string
// (mode 2).
struct ParseSource {
  ParseSource(std::FILE* f) : file(f) {}     // NOLINT: converts by design
  ParseSource(const char* t) : text(t) {}    // NOLINT
  std::FILE* file = nullptr;
  const char* text = nullptr;
};

// One output of ParseText, in the order the codes use them. Text outputs
// carry their capacity, so nothing is ever stored beyond it.
struct ParseOut {
  enum class Kind { kWidth, kInt16, kInt32, kText };
  Kind kind;
  void* target;
  std::size_t size;  // text capacity in bytes, or the width

  static ParseOut Width(int width) {
    return {Kind::kWidth, nullptr, width < 0 ? 0 : static_cast<std::size_t>(width)};
  }
  static ParseOut Int(int16_t* value) { return {Kind::kInt16, value, sizeof *value}; }
  static ParseOut Long(int32_t* value) { return {Kind::kInt32, value, sizeof *value}; }
  static ParseOut Text(char* buffer, std::size_t capacity) {
    return {Kind::kText, buffer, capacity};
  }
  template <std::size_t N>
  static ParseOut Text(char (&buffer)[N]) {
    return Text(buffer, N);
  }
};

// Splits one line (mode kParseFromFile: read from source.file, at most 4095
// characters, its line end dropped; kParseFromText: source.text, of which at
// most 4095 bytes are taken) and stores a value per code, case ignored:
//   .  takes a field, stores nothing
//   I  takes a field, stores its decimal value (ParseOut::Int)
//   L  the same as a 32-bit value (ParseOut::Long)
//   R  takes no field, stores the rest of the line from the cursor (Text)
//   S  takes a field, stores it (Text)
//   U  the same, upper-cased (Text)
// A code may be preceded by a width: decimal digits, or "*" taking it from
// a ParseOut::Width before the code's output. R, S and U with a width w > 0
// store at most w - 1 bytes; every text is also cut to its output's
// capacity (at a character boundary). Decimal values follow strtol (blanks,
// a sign, digits) and are held to their type's range.
// Results: kParseDone; kParseEnd at the end of the file; kParseBadMode with
// "Invalid flag value to ParseText()\n" on standard error; kParseMissing when
// any field was missing or unclosed (every code's output is still stored).
// An unknown code letter writes "ParseText():  Invalid code %c\n" to
// standard error and loses its field; an output of the wrong kind, or none,
// for a code writes "ParseText():  No output for code %c\n" and stores
// nothing for it (the output is left for the next code).
int ParseText(int mode, ParseSource source, int separator, int delimiter, const char* codes,
              std::initializer_list<ParseOut> outputs);
