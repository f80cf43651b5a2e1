// The text index (qlwin/textindex.h) and EngIndexText.
#include "qlwin/textindex.h"

#include <cstring>
#include <string>

#include "qlwin/layout/profile.h"
#include "qlwin/qlwin.h"
#include "qlwin/engine.h"
#include "qlwin/fault.h"
#include "qlwin/oam_internal.h"
#include "qlwin/storage_root.h"
#include "qlwin/store.h"
#include "qlwin/textindex_source.h"

namespace {

std::string CommentText(uint32_t doc) {
  std::string text;
  if (StoreGetComment(doc, &text) != 0) return {};
  return IndexText(text.data(), text.size());
}

}  // namespace

bool TextIndexHas(uint32_t doc) { return TheStore()->TextIndexHas(doc); }

int TextIndexRemove(uint32_t doc) { return TheStore()->TextIndexRemove(doc); }

int TextIndexPut(uint32_t doc, const void* stored) {
  namespace pr = layout::profile;
  unsigned char profile[pr::kSize];
  std::string loc, file;
  if (stored != nullptr) {
    std::memcpy(profile, stored, sizeof profile);
    loc = layout::TextString(profile, pr::kLocation);
    file = layout::TextString(profile, pr::kFile);
  } else if (int rc = OamOwnPlace(doc, 0, &loc, &file, &profile)) {
    return StoreFail(rc);
  }
  TextColumns cols;
  ProfileTextColumns(profile, &cols);
  cols[kTextColumnCount - 2] = CommentText(doc);
  if (!loc.empty() && !file.empty()) cols[kTextColumnCount - 1] = PlainFileText(JoinStoragePath(loc, file));
  return TheStore()->TextIndexPut(doc, cols);
}

int EngIndexText(int index, uint32_t doc) {
  ApiCall call;
  int rc;
  if (FaultCheck("EngIndexText", &rc)) return rc;
  StoreClearError();
  if (!StoreIsOpen()) return StoreFail(kEngFileNotOpen);
  if (index != 0 && index != 1) return StoreFail(kEngInvalidParam);
  if ((rc = StoreWriteBeginSingle())) return rc;  // one statement either way
  rc = index == 1 ? TextIndexPut(doc) : TextIndexRemove(doc);
  return StoreWriteEnd(rc);
}
