// Path rules: how the engine names the directory (Location) and the file (File)
// of a stored document. Both rules are dataset settings.
//
// A rule is text with fields in braces; everything outside braces is copied.
//   {docnum}  {version}        numbers. {docnum/1000} divides (thousands of the
//                              number), {docnum:08} pads with zeros to 8 digits,
//                              {docnum/1000:03} does both. Divisor 1..999999999,
//                              width 1..10.
//   {type} {application} {author} {creator} {environment}
//   {custom01} ... {custom16}  the profile's text, trailing blanks removed (field
//                              names in any case).
// The Location rule may hold '/' between directory levels (never at the start or
// the end); the File rule may not hold '/' at all. Braces cannot be literal text.
//
//   Location = storage root + "/" + Location rule + "/"   (just root + "/" for "")
//   File     = File rule
//
// Defaults (QLAdmin create): Location "{type}/{docnum/1000}" (a change of type or
// a new thousand gives a new directory), File "{docnum:08}.{version:03}" (every
// version has its own name).
//
// Refusals, nothing is ever cut: a field whose value is empty, holds '/' or a
// control character, a directory level or file name that comes out as "." or
// "..", and a Location or File longer than 68 characters.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kDefaultLocationRule = "{type}/{docnum/1000}";
inline constexpr std::string_view kDefaultFileRule = "{docnum:08}.{version:03}";
inline constexpr size_t kDocPathMax = 68;  // Location and File: 68 characters + NUL

enum class PathRuleKind { Location, File };

// The profile values a rule may use, already cut at their NUL.
struct DocPathValues {
  uint32_t docnum = 0;
  uint32_t version = 0;
  std::string_view type, application, author, creator, environment;
  std::array<std::string_view, 16> custom{};
};

struct PathRule {
  enum class Field : uint8_t {
    Literal, DocNum, Version, Type, Application, Author, Creator, Environment, Custom
  };
  struct Piece {
    Field field = Field::Literal;
    std::string literal;     // Literal only
    uint8_t custom = 0;      // Custom: 1..16
    uint32_t divisor = 1;    // numbers only
    uint8_t width = 0;       // numbers only, 0 = no padding
  };
  PathRuleKind kind = PathRuleKind::Location;
  std::vector<Piece> pieces;
};

// Parses a rule. False with a reason in `why` for a syntax error, an unknown
// field or a literal that breaks the kind's rules.
bool ParsePathRule(std::string_view text, PathRuleKind kind, PathRule* out, std::string* why);

// Expands a parsed rule over the values. False with a reason in `why` when a
// field value is refused (see the header comment); `out` is then unspecified.
bool ExpandPathRule(const PathRule& rule, const DocPathValues& values, std::string* out,
                    std::string* why);

// Location and File of a document: `root` is the storage root (absolute, no
// trailing '/'). False with a reason in `why` when a rule does not parse, a value
// is refused or a result does not fit kDocPathMax; the outputs are then untouched.
bool BuildDocPathStrings(std::string_view root, std::string_view location_rule,
                         std::string_view file_rule, const DocPathValues& values,
                         std::string* location, std::string* file, std::string* why);

// The same over rules parsed before (the engine parses a dataset's rules once).
bool BuildDocPathFromRules(std::string_view root, const PathRule& location_rule,
                           const PathRule& file_rule, const DocPathValues& values,
                           std::string* location, std::string* file, std::string* why);
