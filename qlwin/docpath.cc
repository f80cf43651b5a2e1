#include "qlwin/docpath.h"

#include <filesystem>
#include <system_error>

#include "qlwin/docpath_compiled.h"
#include "qlwin/layout/profile.h"
#include "qlwin/qlwin.h"
#include "qlwin/engine.h"
#include "qlwin/fault.h"
#include "qlwin/storage_session.h"
#include "qlwin/store.h"

namespace {

std::string_view TextOf(const void* rec, layout::Field f) {
  return std::string_view(layout::FieldPtr(rec, f), layout::TextLen(rec, f));
}

}  // namespace

std::string DocPathRuleSetting(PathRuleKind kind) {
  bool loc = kind == PathRuleKind::Location;
  std::string v = StoreSetting(loc ? "location_rule" : "file_rule", "");
  if (v.empty()) v = std::string(loc ? kDefaultLocationRule : kDefaultFileRule);
  return v;
}

DocPathValues DocPathValuesOf(const void* p) { return DocPathValuesOf(p, kAllPathFields); }

DocPathValues DocPathValuesOf(const void* p, uint32_t fields) {
  namespace pr = layout::profile;
  DocPathValues v;
  v.docnum = layout::GetU32(p, pr::kDocNumber);
  v.version = layout::GetU16(p, pr::kVersionNumber);
  if (fields & PathFieldBit(PathRule::Field::Type)) v.type = TextOf(p, pr::kType);
  if (fields & PathFieldBit(PathRule::Field::Application)) v.application = TextOf(p, pr::kApplication);
  if (fields & PathFieldBit(PathRule::Field::Author)) v.author = TextOf(p, pr::kAuthor);
  if (fields & PathFieldBit(PathRule::Field::Creator)) v.creator = TextOf(p, pr::kCreator);
  if (fields & PathFieldBit(PathRule::Field::Environment)) v.environment = TextOf(p, pr::kEnvironment);
  for (int n = 1; n <= pr::kCustomCount; ++n)
    if (fields & PathCustomBit(n)) v.custom[n - 1] = TextOf(p, pr::Custom(n));
  return v;
}

uint32_t PathRuleFields(const PathRule& rule) {
  uint32_t fields = 0;
  for (const PathRule::Piece& piece : rule.pieces)
    fields |= piece.field == PathRule::Field::Custom ? PathCustomBit(piece.custom)
                                                     : PathFieldBit(piece.field);
  return fields;
}

namespace {

// The open dataset's storage root and parsed path rules, read once per
// storage session generation (a new open, or a setting this process
// changed): EngBuildDocPath runs for every document a bulk change touches.
struct DocPathSetup {
  uint64_t generation = 0;  // 0: never filled
  std::string root;         // StoreStorageRoot(), absolute, trailing '/' removed
  std::string rules_why;    // why a rule does not parse; empty when both do
  PathRule location, file;
  uint32_t fields = 0;      // the profile fields they use (PathRuleFields)
  CompiledDocPath compiled;  // root and rules as steps over the record
};

const DocPathSetup& Setup() {
  // Never destroyed: the engine's exit code may still build paths after the
  // static destructors have run.
  static DocPathSetup& s = *new DocPathSetup;
  uint64_t g = StorageSessionGeneration();
  if (s.generation == g) return s;
  s.root = StoreStorageRoot();
  if (!s.root.empty() && s.root[0] != '/') {
    // A dataset opened by a relative path has a relative root; a Location
    // built from it would name another place from every other working
    // directory, so it is made absolute (lexically: no links are resolved),
    // once: the program does not change its working directory while it
    // works on a dataset.
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(s.root, ec);
    if (!ec) s.root = absolute.lexically_normal().string();
  }
  while (s.root.size() > 1 && s.root.back() == '/') s.root.pop_back();
  s.rules_why.clear();
  std::string why;
  if (!ParsePathRule(DocPathRuleSetting(PathRuleKind::Location), PathRuleKind::Location,
                     &s.location, &why))
    s.rules_why = "location rule: " + why;
  else if (!ParsePathRule(DocPathRuleSetting(PathRuleKind::File), PathRuleKind::File, &s.file,
                          &why))
    s.rules_why = "file rule: " + why;
  s.fields = PathRuleFields(s.location) | PathRuleFields(s.file);
  s.compiled.Compile(s.root, s.location, s.file);
  s.generation = g;
  return s;
}

}  // namespace

int EngBuildDocPath(void* profile) {
  ApiCall call;
  int rc;
  if (FaultCheck("EngBuildDocPath", &rc)) return rc;
  StoreClearError();
  if (!StoreIsOpen()) return StoreFail(kEngFileNotOpen);
  if (!profile) return StoreFail(kEngInvalidParam);
  const DocPathSetup& setup = Setup();
  // Most profiles take the steps; one the rules refuse is built again with
  // strings, which say why.
  if (setup.rules_why.empty() && setup.compiled.Build(profile)) return 0;
  thread_local std::string location, file;  // their room stays from call to call
  std::string why;
  bool built;
  if (!setup.rules_why.empty()) {
    why = setup.rules_why;
    built = false;
  } else {
    built = BuildDocPathFromRules(setup.root, setup.location, setup.file,
                                  DocPathValuesOf(profile, setup.fields), &location,
                                  &file, &why);
  }
  if (!built) {
    uint32_t doc = layout::GetU32(profile, layout::profile::kDocNumber);
    return StoreFail(kEngOwnText, "Document " + std::to_string(doc) + ": " + why);
  }
  layout::PutText(profile, layout::profile::kLocation, location.c_str());
  layout::PutText(profile, layout::profile::kFile, file.c_str());
  return 0;
}
