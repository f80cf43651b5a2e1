/*
 * Turns parsed path rules into steps that write a document's Location and File straight into its
 * profile record, without building strings for each document. Compile keeps the root and one list
 * of steps per rule; Build runs the lists into local buffers, checks lengths and names, and writes
 * the two fields last. A false from Build gives no reason and leaves the record unchanged, so the
 * caller can build the path again in a way that explains the refusal.
 */
#include "qlwin/docpath_compiled.h"

#include <cstring>

#include "qlwin/layout/profile.h"

namespace {

namespace pr = layout::profile;
using Field = PathRule::Field;

layout::Field ProfileField(const PathRule::Piece& p) {
  switch (p.field) {
    case Field::Type: return pr::kType;
    case Field::Application: return pr::kApplication;
    case Field::Author: return pr::kAuthor;
    case Field::Creator: return pr::kCreator;
    case Field::Environment: return pr::kEnvironment;
    // Literal, DocNum and Version would end up here as well, so StepsOf deals with them before it
    // calls this.
    default: return pr::Custom(p.custom);
  }
}

// A level (or the file name) that is empty, "." or "..".
bool NotAName(const char* s, size_t n) {
  // Only these exact names are refused; "..." and ".a" pass.
  return n == 0 || (s[0] == '.' && (n == 1 || (n == 2 && s[1] == '.')));
}

// Every '/'-separated part of s[0..n) is a name.
bool AllNames(const char* s, size_t n) {
  size_t start = 0;
  for (size_t i = 0; i < n; ++i) {
    if (s[i] != '/') continue;
    if (NotAName(s + start, i - start)) return false;
    start = i + 1;
  }
  // The last part has no '/' after it, so the loop leaves it to this test. It also refuses an
  // empty text and one ending in '/', such as "a/".
  return !NotAName(s + start, n - start);
}

}  // namespace

std::vector<CompiledDocPath::Step> CompiledDocPath::StepsOf(const PathRule& rule) {
  std::vector<Step> steps;
  for (const PathRule::Piece& p : rule.pieces) {
    Step s;
    if (p.field == Field::Literal) {
      s.kind = Step::Kind::kLiteral;
      s.literal = p.literal;
    } else if (p.field == Field::DocNum || p.field == Field::Version) {
      s.kind = p.field == Field::DocNum ? Step::Kind::kDocNum : Step::Kind::kVersion;
      s.divisor = p.divisor;
      s.width = p.width;
    } else {
      s.kind = Step::Kind::kText;
      s.field = ProfileField(p);
    }
    steps.push_back(std::move(s));
  }
  return steps;
}

void CompiledDocPath::Compile(std::string_view root, const PathRule& location,
                              const PathRule& file) {
  root_.assign(root);
  root_ += '/';
  location_ = StepsOf(location);
  file_ = StepsOf(file);
  // A NUL in the root would end the stored text early: left to the strings.
  usable_ = root_.find('\0') == std::string::npos;
}

// Appends to out from *len on, up to cap characters, without a closing NUL. *len must not exceed
// cap at the start: each step keeps it so, and cap - n would wrap otherwise. On false, *len keeps
// its old value though out may have been written to.
bool CompiledDocPath::Expand(const std::vector<Step>& steps, const unsigned char* rec, char* out,
                             size_t* len, size_t cap) {
  size_t n = *len;
  for (const Step& s : steps) {
    switch (s.kind) {
      case Step::Kind::kLiteral:
        if (s.literal.size() > cap - n) return false;
        std::memcpy(out + n, s.literal.data(), s.literal.size());
        n += s.literal.size();
        break;
      case Step::Kind::kDocNum:
      case Step::Kind::kVersion: {
        uint32_t v = s.kind == Step::Kind::kDocNum ? layout::GetU32(rec, pr::kDocNumber)
                                                   : layout::GetU16(rec, pr::kVersionNumber);
        // The divisor drops low digits and the width is a minimum, filled with zeros. Document
        // 12345 with divisor 1000 and width 4 gives 12, then "0012"; a number longer than the
        // width is written whole.
        v /= s.divisor;
        char digits[16];
        int count = 0;
        // Digits come out lowest first and are copied backwards below. Testing after the division
        // gives 0 its one digit.
        do {
          digits[count++] = static_cast<char>('0' + v % 10);
          v /= 10;
        } while (v != 0);
        size_t total = count < s.width ? s.width : static_cast<size_t>(count);
        if (total > cap - n) return false;
        for (size_t i = count; i < total; ++i) out[n++] = '0';
        while (count > 0) out[n++] = digits[--count];
        break;
      }
      case Step::Kind::kText: {
        const char* text = layout::FieldPtr(rec, s.field);
        size_t size = layout::TextLen(rec, s.field);
        while (size > 0 && text[size - 1] == ' ') --size;  // trailing blanks do not count
        if (size == 0 || size > cap - n) return false;
        for (size_t i = 0; i < size; ++i) {
          unsigned char c = static_cast<unsigned char>(text[i]);
          // A '/' from a profile field would add a directory level the rule does not have; control
          // characters are refused too.
          if (c == '/' || c < 32 || c == 127) return false;
          out[n + i] = text[i];
        }
        n += size;
        break;
      }
    }
  }
  *len = n;
  return true;
}

bool CompiledDocPath::Build(void* profile) const {
  if (!usable_) return false;
  const unsigned char* rec = static_cast<const unsigned char*>(profile);
  // Room for the longest text that fits a field, and one character more
  // (the Location's closing '/').
  char location[kDocPathMax + 1], file[kDocPathMax];
  // Guards the copy below and gives Expand the start length it needs.
  if (root_.size() > kDocPathMax) return false;
  std::memcpy(location, root_.data(), root_.size());
  size_t n = root_.size();
  if (!Expand(location_, rec, location, &n, kDocPathMax)) return false;
  // A location rule that yields nothing leaves the root with its '/', so no second one is added.
  // Only the part after the root is checked for names.
  if (n > root_.size()) {
    if (!AllNames(location + root_.size(), n - root_.size())) return false;
    location[n++] = '/';
    // Expand may fill all kDocPathMax characters; the '/' then takes the array's spare place and
    // the text is refused here.
    if (n > kDocPathMax) return false;
  }
  size_t f = 0;
  if (!Expand(file_, rec, file, &f, kDocPathMax) || !AllNames(file, f)) return false;
  char* loc_field = layout::FieldPtr(profile, pr::kLocation);
  char* file_field = layout::FieldPtr(profile, pr::kFile);
  // Cleared over the full width first, so no end of a longer earlier value stays behind the new
  // text.
  std::memset(loc_field, 0, pr::kLocation.width);
  std::memcpy(loc_field, location, n);
  std::memset(file_field, 0, pr::kFile.width);
  std::memcpy(file_field, file, f);
  return true;
}
