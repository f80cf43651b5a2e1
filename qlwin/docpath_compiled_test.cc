// The compiled path rules give exactly what the rules give with strings:
// the same Location and File bytes for every profile the rules accept, and
// no path (the record untouched) for every profile they refuse.
#include "qlwin/docpath_compiled.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>

#include "qlwin/docpath.h"
#include "qlwin/layout/profile.h"

namespace {

namespace pr = layout::profile;
using Record = std::array<unsigned char, pr::kSize>;

// Puts raw bytes in a field (no NUL added when they fill it).
void PutRaw(Record& r, layout::Field f, const std::string& bytes) {
  char* p = layout::FieldPtr(r.data(), f);
  std::memset(p, 0, f.width);
  std::memcpy(p, bytes.data(), bytes.size() < f.width ? bytes.size() : f.width);
}

// The string build: puts Location and File in *r as EngBuildDocPath stores
// them; false when the rules refuse the profile.
bool ByStrings(const std::string& root, const PathRule& loc, const PathRule& file, Record* r) {
  std::string location, name, why;
  if (!BuildDocPathFromRules(root, loc, file, DocPathValuesOf(r->data()), &location, &name, &why))
    return false;
  layout::PutText(r->data(), pr::kLocation, location.c_str());
  layout::PutText(r->data(), pr::kFile, name.c_str());
  return true;
}

// Both builds of one profile: the same verdict, the same bytes.
void ExpectSame(const std::string& root, const std::string& loc_text, const std::string& file_text,
                const Record& profile) {
  PathRule loc, file;
  std::string why;
  ASSERT_TRUE(ParsePathRule(loc_text, PathRuleKind::Location, &loc, &why)) << loc_text << why;
  ASSERT_TRUE(ParsePathRule(file_text, PathRuleKind::File, &file, &why)) << file_text << why;
  CompiledDocPath compiled;
  compiled.Compile(root, loc, file);
  Record by_strings = profile, by_steps = profile;
  bool built = ByStrings(root, loc, file, &by_strings);
  EXPECT_EQ(compiled.Build(by_steps.data()), built)
      << "rules " << loc_text << " | " << file_text << " root " << root;
  EXPECT_TRUE(by_steps == (built ? by_strings : profile))
      << "rules " << loc_text << " | " << file_text << ": "
      << layout::FieldPtr(by_steps.data(), pr::kLocation) << " "
      << layout::FieldPtr(by_steps.data(), pr::kFile);
}

Record Profile(uint32_t doc, uint16_t version, const std::string& type, const std::string& author,
               const std::string& custom1) {
  Record r{};
  layout::PutU32(r.data(), pr::kDocNumber, doc);
  layout::PutU16(r.data(), pr::kVersionNumber, version);
  PutRaw(r, pr::kType, type);
  PutRaw(r, pr::kAuthor, author);
  PutRaw(r, pr::kApplication, "WP");
  PutRaw(r, pr::kCreator, "ADMIN");
  PutRaw(r, pr::kEnvironment, "WIN");
  PutRaw(r, pr::Custom(1), custom1);
  PutRaw(r, pr::Custom(16), "Z");
  PutRaw(r, pr::kLocation, "/old/place/");
  PutRaw(r, pr::kFile, "old.001");
  return r;
}

TEST(CompiledDocPath, GivesWhatTheStringsGiveForEdgeCases) {
  const std::string root = "/data/storage";
  struct Case {
    const char* location_rule;
    const char* file_rule;
    Record profile;
  };
  const Case cases[] = {
      {"{type}/{docnum/1000}", "{docnum:08}.{version:03}", Profile(1234, 3, "MEMO", "JS", "C")},
      {"", "{docnum}", Profile(7, 1, "MEMO", "JS", "C")},
      {"{type}/{docnum/1:10}", "{docnum:10}.{version:10}", Profile(4294967295u, 65535, "T", "A", "C")},
      // Trailing blanks go; a value of blanks only is empty.
      {"{type}/{author}", "{docnum}", Profile(5, 1, "MEMO  ", "JS ", "C")},
      {"{type}/{author}", "{docnum}", Profile(5, 1, "MEMO", "   ", "C")},
      {"{type}", "{docnum}", Profile(5, 1, "", "JS", "C")},
      // A value filling its field has no NUL: it ends at the field's end.
      {"{type}/{custom01}", "{custom16}", Profile(5, 1, "ABCDEFGHI", "JS", "0123456789A")},
      // Levels and names that are not names.
      {"{type}", "{docnum}", Profile(5, 1, ".", "JS", "C")},
      {"{type}", "{docnum}", Profile(5, 1, "..", "JS", "C")},
      {"{type}", "{docnum}", Profile(5, 1, "...", "JS", "C")},
      {"x/.{type}", "{docnum}", Profile(5, 1, ".", "JS", "C")},
      {"{type}", "{type}", Profile(5, 1, "..", "JS", "C")},
      {"{type}", ".{type}", Profile(5, 1, ".", "JS", "C")},
      {"{type}", "{type}.", Profile(5, 1, "a.", "JS", "C")},
      // '/' and control characters in a value.
      {"{type}", "{docnum}", Profile(5, 1, "A/B", "JS", "C")},
      {"{type}", "{docnum}", Profile(5, 1, "A\tB", "JS", "C")},
      {"{type}", "{docnum}", Profile(5, 1, "A\x7f", "JS", "C")},
      {"{type}", "{author}", Profile(5, 1, "\xe9t\xe9", "J\x80S", "C")},
      // Lengths around 68 characters: the root is 13, with its '/' 14.
      {"{custom01}{custom01}{custom01}{custom01}{custom01}/{type}", "{docnum}",
       Profile(5, 1, "T", "JS", "0123456789")},
      {"{custom01}{custom01}{custom01}{custom01}{custom01}/{type}", "{docnum}",
       Profile(5, 1, "TT", "JS", "0123456789")},
      {"{custom01}{custom01}{custom01}{custom01}{custom01}/{type}", "{docnum}",
       Profile(5, 1, "TTT", "JS", "0123456789")},
      {"{type}", "{custom01}{custom01}{custom01}{custom01}{custom01}{custom01}{type}",
       Profile(5, 1, "ABCDEFGH", "JS", "0123456789")},
      {"{type}", "{custom01}{custom01}{custom01}{custom01}{custom01}{custom01}{type}",
       Profile(5, 1, "ABCDEFGHI", "JS", "0123456789")},
  };
  for (const Case& c : cases) ExpectSame(root, c.location_rule, c.file_rule, c.profile);
  // A root that leaves no room, and one of exactly 67 characters.
  ExpectSame("/" + std::string(68, 'r'), "", "{docnum}", Profile(5, 1, "T", "JS", "C"));
  ExpectSame("/" + std::string(66, 'r'), "", "{docnum}", Profile(5, 1, "T", "JS", "C"));
  ExpectSame("/" + std::string(66, 'r'), "{type}", "{docnum}", Profile(5, 1, "T", "JS", "C"));
}

// Random rules over random profiles: values of dots, blanks, '/', control
// and non-ASCII bytes, full fields, numbers with divisors and widths, and
// results around the length limit.
TEST(CompiledDocPath, GivesWhatTheStringsGiveForRandomRulesAndProfiles) {
  std::mt19937 rng(20);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const char* fields[] = {"type", "author", "application", "creator", "environment",
                          "custom01", "custom07", "custom16"};
  const char* literals[] = {".", "..", "x", "a b", "-", "\xe9", "long-literal-text-"};
  auto piece = [&](bool location) -> std::string {
    switch (pick(location ? 5 : 4)) {
      case 0: return literals[pick(7)];
      case 1: return "{" + std::string(fields[pick(8)]) + "}";
      case 2: {
        std::string f = pick(2) ? "{docnum" : "{version";
        if (pick(2)) f += "/" + std::to_string(1 + pick(2000));
        if (pick(2)) f += ":" + std::to_string(1 + pick(10));
        return f + "}";
      }
      case 3: return "{" + std::string(fields[pick(8)]) + "}";
      default: return "/";
    }
  };
  const std::string chars[] = {".", " ", "/", "\t", "a", "Z", "0", "\xe9", "\x7f", "-"};
  auto value = [&](size_t width) {
    std::string v;
    size_t n = static_cast<size_t>(pick(static_cast<int>(width) + 2));
    for (size_t i = 0; i < n && v.size() < width; ++i) v += pick(3) ? chars[4 + pick(2)] : chars[pick(10)];
    return v;
  };
  int built = 0;
  for (int round = 0; round < 4000; ++round) {
    std::string loc, file;
    int pieces = pick(5);
    for (int i = 0; i < pieces; ++i) loc += piece(true);
    for (int i = 0, n = 1 + pick(4); i < n; ++i) file += piece(false);
    PathRule lr, fr;
    std::string why;
    if (!ParsePathRule(loc, PathRuleKind::Location, &lr, &why) ||
        !ParsePathRule(file, PathRuleKind::File, &fr, &why))
      continue;
    Record r{};
    layout::PutU32(r.data(), pr::kDocNumber, static_cast<uint32_t>(rng()));
    layout::PutU16(r.data(), pr::kVersionNumber, static_cast<uint16_t>(pick(70000)));
    for (layout::Field f : {pr::kType, pr::kAuthor, pr::kApplication, pr::kCreator,
                            pr::kEnvironment, pr::Custom(1), pr::Custom(7), pr::Custom(16)})
      PutRaw(r, f, value(f.width));
    PutRaw(r, pr::kLocation, value(20));
    std::string root = "/r" + std::string(static_cast<size_t>(pick(40)), 'o');
    Record probe = r;
    if (ByStrings(root, lr, fr, &probe)) ++built;
    ExpectSame(root, loc, file, r);
    if (HasFailure()) return;
  }
  // Both verdicts came up often enough to mean something.
  EXPECT_GT(built, 300);
  EXPECT_LT(built, 3700);
}

}  // namespace
