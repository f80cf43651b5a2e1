#include "qlwin/docpath.h"

#include <filesystem>
#include <system_error>

#include "lib/engine/layout/profile.h"
#include "lib/engine/qlwin.h"
#include "qlwin/engine.h"
#include "qlwin/fault.h"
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

DocPathValues DocPathValuesOf(const void* p) {
  namespace pr = layout::profile;
  DocPathValues v;
  v.docnum = layout::GetU32(p, pr::kDocNumber);
  v.version = layout::GetU16(p, pr::kVersionNumber);
  v.type = TextOf(p, pr::kType);
  v.application = TextOf(p, pr::kApplication);
  v.author = TextOf(p, pr::kAuthor);
  v.creator = TextOf(p, pr::kCreator);
  v.environment = TextOf(p, pr::kEnvironment);
  for (int n = 1; n <= pr::kCustomCount; ++n) v.custom[n - 1] = TextOf(p, pr::Custom(n));
  return v;
}

int EngBuildDocPath(void* profile) {
  ApiCall call;
  int rc;
  if (FaultCheck("EngBuildDocPath", &rc)) return rc;
  StoreClearError();
  if (!StoreIsOpen()) return StoreFail(kEngFileNotOpen);
  if (!profile) return StoreFail(kEngInvalidParam);
  std::string root = StoreStorageRoot();
  // A dataset opened by a relative path has a relative root; a Location
  // built from it would name another place from every other working
  // directory, so it is made absolute (lexically: no links are resolved).
  if (!root.empty() && root[0] != '/') {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(root, ec);
    if (!ec) root = absolute.lexically_normal().string();
  }
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  std::string location, file, why;
  if (!BuildDocPathStrings(root, DocPathRuleSetting(PathRuleKind::Location),
                           DocPathRuleSetting(PathRuleKind::File), DocPathValuesOf(profile),
                           &location, &file, &why)) {
    uint32_t doc = layout::GetU32(profile, layout::profile::kDocNumber);
    return StoreFail(kEngOwnText, "Document " + std::to_string(doc) + ": " + why);
  }
  layout::PutText(profile, layout::profile::kLocation, location.c_str());
  layout::PutText(profile, layout::profile::kFile, file.c_str());
  return 0;
}
