/*
 * Turns the text of a path rule into a list of pieces, then runs those pieces over a document's
 * values to give its directory and file name. Parsing settles what depends on the rule text alone:
 * syntax, field names, number ranges and levels without fields. Expansion settles what depends on
 * the values, such as empty text or a level that comes out as "..". The build functions join the
 * root with both results, check their lengths and write the outputs last.
 */
#include "qlwin/docpath_rule.h"

#include "lib/charset/cp1252.h"


namespace {

using Field = PathRule::Field;

struct FieldName {
  std::string_view name;
  Field field;
};

constexpr FieldName kFieldNames[] = {
    {"docnum", Field::DocNum},       {"version", Field::Version},
    {"type", Field::Type},           {"application", Field::Application},
    {"author", Field::Author},       {"creator", Field::Creator},
    {"environment", Field::Environment},
};

// The parameter must be unsigned: as a negative char, 0xE9 would count as below 32 and be refused.
// Bytes from 128 up pass.
bool IsControl(unsigned char c) { return c < 32 || c == 127; }

// Appends n in decimal, zero-padded to width digits (as "%0*u"; this runs for
// every document whose path is built).
void AppendPadded(std::string* s, uint32_t n, int width) {
  char buf[24];  // width is at most 10, a uint32_t has at most 10 digits
  char* end = buf + sizeof buf;
  char* p = end;
  // Digits come out lowest first, so the buffer fills backwards from its end; do-while gives 0 its
  // one digit. 1234 with width 8 becomes 1234, then 00001234.
  do {
    *--p = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  while (end - p < width) *--p = '0';
  s->append(p, static_cast<size_t>(end - p));
}

// Reads an unsigned decimal from s at *pos; false when there is no digit or it
// exceeds `max`.
bool ReadNumber(std::string_view s, size_t* pos, uint64_t max, uint64_t* out) {
  size_t start = *pos;
  uint64_t v = 0;
  while (*pos < s.size() && s[*pos] >= '0' && s[*pos] <= '9') {
    // Testing against max after each digit stops a long number before v can wrap: with the
    // callers' limits v is at most 999999999 here. With max 10, "11" gives 1, then 11, and fails.
    v = v * 10 + static_cast<uint64_t>(s[*pos] - '0');
    if (v > max) return false;
    ++*pos;
  }
  *out = v;
  return *pos > start;
}

// Reads a name, then an optional /N, then an optional :W, in that order: {docnum:08/1000} fails
// because /1000 is left over. On false *piece may be half filled, and ParsePathRule drops it.
bool ParseField(std::string_view field_text, PathRule::Piece* piece, std::string* why) {
  size_t end = field_text.find_first_of("/:");
  std::string_view name = field_text.substr(0, end);
  bool found = false;
  for (const FieldName& f : kFieldNames) {
    if (AsciiEqualNoCase(name, f.name)) {
      piece->field = f.field;
      found = true;
    }
  }
  if (!found && name.size() == 8 && AsciiEqualNoCase(name.substr(0, 6), "custom") &&
      name[6] >= '0' && name[6] <= '1' && name[7] >= '0' && name[7] <= '9') {
    // The digit tests let through 00 to 19; the range test narrows this to 1 to 16, which keeps
    // custom - 1 inside the array in TextValue.
    int n = (name[6] - '0') * 10 + (name[7] - '0');
    if (n >= 1 && n <= 16) {
      piece->field = Field::Custom;
      piece->custom = static_cast<uint8_t>(n);
      found = true;
    }
  }
  if (!found) {
    *why = "unknown field {" + std::string(field_text) + "}";
    return false;
  }
  if (end == std::string_view::npos) return true;
  bool numeric = piece->field == Field::DocNum || piece->field == Field::Version;
  if (!numeric) {
    *why = "field {" + std::string(field_text) + "}: only docnum and version take /N or :W";
    return false;
  }
  size_t pos = end;
  if (field_text[pos] == '/') {
    ++pos;
    uint64_t d = 0;
    if (!ReadNumber(field_text, &pos, 999999999, &d) || d == 0) {
      *why = "field {" + std::string(field_text) + "}: divisor must be 1 to 999999999";
      return false;
    }
    piece->divisor = static_cast<uint32_t>(d);
  }
  if (pos < field_text.size() && field_text[pos] == ':') {
    ++pos;
    uint64_t w = 0;
    // The limit of 10 keeps AppendPadded's zeros inside its buffer of 24 bytes.
    if (!ReadNumber(field_text, &pos, 10, &w) || w == 0) {
      *why = "field {" + std::string(field_text) + "}: width must be 1 to 10";
      return false;
    }
    piece->width = static_cast<uint8_t>(w);
  }
  if (pos != field_text.size()) {
    *why = "field {" + std::string(field_text) + "}: unexpected text after the field name";
    return false;
  }
  return true;
}

// Trailing blanks do not belong to a code or a name.
std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

std::string_view TextValue(const PathRule::Piece& p, const DocPathValues& v) {
  switch (p.field) {
    case Field::Type: return v.type;
    case Field::Application: return v.application;
    case Field::Author: return v.author;
    case Field::Creator: return v.creator;
    case Field::Environment: return v.environment;
    case Field::Custom: return v.custom[p.custom - 1];
    default: return {};
  }
}

const char* FieldLabel(const PathRule::Piece& p) {
  switch (p.field) {
    case Field::Type: return "type";
    case Field::Application: return "application";
    case Field::Author: return "author";
    case Field::Creator: return "creator";
    case Field::Environment: return "environment";
    case Field::Custom: return "custom";
    default: return "field";
  }
}

// Every directory level (or the file name) must be a real name: not empty,
// not "." and not "..". One pass over the characters (this runs for every
// document whose path is built).
bool CheckComponents(std::string_view path, PathRuleKind kind, std::string* why) {
  size_t length = 0;  // of the level so far
  bool dots = true;   // it holds nothing but dots
  // i runs one step past the last character, so the end closes a level just as '/' does. An empty
  // path is thus one empty level and fails.
  for (size_t i = 0;; ++i) {
    if (i == path.size() || path[i] == '/') {
      // Three dots or more are a name, and so is "a.", where dots has become false.
      if (length == 0 || (dots && length <= 2)) {
        *why = kind == PathRuleKind::File
                   ? "file name \"" + std::string(path) + "\" is not a usable name"
                   : "directory \"" + std::string(path) + "\" has an empty, \".\" or \"..\" level";
        return false;
      }
      if (i == path.size()) return true;
      length = 0;
      dots = true;
    } else {
      ++length;
      dots = dots && path[i] == '.';
    }
  }
}

// ExpandPathRule appending to *out (what is there stays: only the appended
// text is checked).
bool AppendPathRule(const PathRule& rule, const DocPathValues& values, std::string* out,
                    std::string* why) {
  std::string& s = *out;
  const size_t start = s.size();
  for (const PathRule::Piece& p : rule.pieces) {
    if (p.field == Field::Literal) {
      s += p.literal;
    } else if (p.field == Field::DocNum || p.field == Field::Version) {
      // The remainder is dropped before padding: 1234 with /100:04 gives 12, then 0012. Documents
      // 0 to 999 share level 0 under /1000.
      uint32_t n = (p.field == Field::DocNum ? values.docnum : values.version) / p.divisor;
      AppendPadded(&s, n, p.width);
    } else {
      std::string_view v = TrimRight(TextValue(p, values));
      // This must be caught here: in a rule such as x{type} an empty value would leave "x", which
      // CheckComponents accepts.
      if (v.empty()) {
        *why = std::string("the profile's ") + FieldLabel(p) + " is empty";
        return false;
      }
      for (unsigned char c : v) {
        // A '/' from a value would add a level, and CheckComponents could not tell it from the
        // rule's own.
        if (c == '/' || IsControl(c)) {
          *why = std::string("the profile's ") + FieldLabel(p) +
                 " holds '/' or a control character";
          return false;
        }
      }
      s += v;
    }
  }
  // The joined text is checked, not each piece, since "." in the rule and a type of "." together
  // give "..". The view is taken after the last append, because appending may move the string's
  // storage.
  std::string_view added = std::string_view(s).substr(start);
  // An empty Location is allowed and means the root itself; CheckComponents would refuse it.
  if ((rule.kind == PathRuleKind::File || !added.empty()) &&
      !CheckComponents(added, rule.kind, why))
    return false;
  return true;
}

}  // namespace

bool ParsePathRule(std::string_view text, PathRuleKind kind, PathRule* out, std::string* why) {
  // Built locally and moved out at the end, so a failed parse leaves *out as it was.
  PathRule rule;
  rule.kind = kind;
  std::string literal;
  // Closes the literal gathered so far as a piece. It runs before each field and once after the
  // loop; without that, text would change places with the field or be lost.
  auto flush = [&] {
    if (!literal.empty()) {
      PathRule::Piece p;
      p.literal = literal;
      rule.pieces.push_back(std::move(p));
      literal.clear();
    }
  };
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '{') {
      size_t close = text.find('}', i + 1);
      if (close == std::string_view::npos) {
        *why = "unclosed '{' in rule";
        return false;
      }
      flush();
      PathRule::Piece p;
      if (!ParseField(text.substr(i + 1, close - i - 1), &p, why)) return false;
      rule.pieces.push_back(std::move(p));
      i = close;
    } else if (c == '}') {
      *why = "'}' without '{' in rule";
      return false;
    } else if (IsControl(c)) {
      *why = "control character in rule";
      return false;
    } else if (c == '/' && kind == PathRuleKind::File) {
      *why = "a file rule cannot hold '/'";
      return false;
    } else {
      literal.push_back(static_cast<char>(c));
    }
  }
  flush();
  if (kind == PathRuleKind::File && rule.pieces.empty()) {
    *why = "the file rule is empty";
    return false;
  }
  if (kind == PathRuleKind::Location && !text.empty() &&
      (text.front() == '/' || text.back() == '/')) {
    *why = "a location rule is relative to the storage root: no '/' at its start or end";
    return false;
  }
  // A level without fields is known now: it must be a real name.
  for (size_t start = 0; kind == PathRuleKind::Location && !text.empty();) {
    // This also splits at the '/' inside {docnum/1000}, giving "{docnum" and "1000}". Neither is
    // empty or dots, so a valid field is not refused.
    size_t slash = text.find('/', start);
    std::string_view level = text.substr(start, slash == std::string_view::npos ? slash
                                                                                : slash - start);
    if (level.find('{') == std::string_view::npos &&
        (level.empty() || level == "." || level == "..")) {
      *why = "the location rule has an empty, \".\" or \"..\" level";
      return false;
    }
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  if (kind == PathRuleKind::File && (text == "." || text == "..")) {
    *why = "the file rule is not a usable name";
    return false;
  }
  *out = std::move(rule);
  return true;
}

bool ExpandPathRule(const PathRule& rule, const DocPathValues& values, std::string* out,
                    std::string* why) {
  // Built in place: a bulk run builds a path for every document, and the
  // string keeps its room from one to the next.
  out->clear();
  return AppendPathRule(rule, values, out, why);
}

bool BuildDocPathStrings(std::string_view root, std::string_view location_rule,
                         std::string_view file_rule, const DocPathValues& values,
                         std::string* location, std::string* file, std::string* why) {
  PathRule loc_rule, name_rule;
  std::string rule_why;
  if (!ParsePathRule(location_rule, PathRuleKind::Location, &loc_rule, &rule_why)) {
    *why = "location rule: " + rule_why;
    return false;
  }
  if (!ParsePathRule(file_rule, PathRuleKind::File, &name_rule, &rule_why)) {
    *why = "file rule: " + rule_why;
    return false;
  }
  return BuildDocPathFromRules(root, loc_rule, name_rule, values, location, file, why);
}

bool BuildDocPathFromRules(std::string_view root, const PathRule& loc_rule,
                           const PathRule& name_rule, const DocPathValues& values,
                           std::string* location, std::string* file, std::string* why) {
  // Scratch strings that keep their room from call to call; the Location
  // is built straight after the root.
  thread_local std::string name, loc;
  // assign also clears what the last call left, which after a refusal may be half a path.
  loc.assign(root);
  loc += '/';
  const size_t levels = loc.size();
  if (!AppendPathRule(loc_rule, values, &loc, why) || !ExpandPathRule(name_rule, values, &name, why))
    return false;
  // With an empty rule nothing was added after the root's '/', so /ds gives "/ds/" and not
  // "/ds//".
  if (loc.size() > levels) loc += '/';
  // The root and both slashes count: a root of 13 characters leaves 53 for the rule's text, 13 + 1
  // + 53 + 1 = 68.
  if (loc.size() > kDocPathMax) {
    *why = "Location " + loc + " is " + std::to_string(loc.size()) + " characters long, " +
           std::to_string(kDocPathMax) + " fit";
    return false;
  }
  if (name.size() > kDocPathMax) {
    *why = "File " + name + " is " + std::to_string(name.size()) + " characters long, " +
           std::to_string(kDocPathMax) + " fit";
    return false;
  }
  // Both outputs are written only after both texts have passed, so a refusal changes neither.
  location->assign(loc);
  file->assign(name);
  return true;
}
