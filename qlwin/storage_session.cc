/*
 * Keeps one lazily filled record for the open dataset, so the root, the durability setting, the
 * strings and the control record are looked up on first use and then reused. Each getter fills its
 * own part, so they can be called in any order. A settings change drops the root and the
 * durability answer but keeps strings and control data, while a reset forgets those too. Both
 * raise the generation number, which tells caches elsewhere to refill.
 */
#include "qlwin/storage_session.h"

#include <map>
#include <memory>
#include <optional>
#include <string_view>

#include "qlwin/layout/control.h"
#include "qlwin/qlwin.h"
#include "qlwin/string_numbers.h"
#include "qlwin/store.h"

namespace {

struct Session {
  std::optional<StorageRoot> root;
  std::optional<bool> durable;
  std::optional<StorageStrings> strings;
  bool control_read = false;
  bool have_control = false;
  unsigned char control[kControlSize] = {};
  std::string text_letter;  // string 3666
};

// Starts at 1, so that a cache holding 0 has never been filled.
uint64_t g_generation = 1;

// Never destroyed: the engine's exit code (a dataset still open at exit)
// closes it after the static destructors of function-local objects ran.
Session& S() {
  static Session& s = *new Session;
  return s;
}

std::string ReadString(int number, const char* fallback) {
  char buf[512];
  int n = EngGetString(number, buf, sizeof buf);
  if (n <= 0) return fallback;
  return std::string(buf, static_cast<size_t>(n));
}

}  // namespace

// A failed open is not remembered, so the next call tries again. The returned pointer goes stale
// at the next settings change or reset.
const StorageRoot* StorageSessionRoot(int* rc) {
  Session& s = S();
  if (!s.root) {
    StorageRoot r;
    if (int e = r.Open(StoreStorageRoot())) {
      *rc = e;
      return nullptr;
    }
    s.root = std::move(r);
  }
  return &*s.root;
}

bool StorageDurableFiles() {
  Session& s = S();
  if (!s.durable) s.durable = StoreSetting("synchronous", "NORMAL") == "FULL";
  return *s.durable;
}

uint64_t StorageSessionGeneration() { return g_generation; }

void StorageSessionSettingsChanged() {
  ++g_generation;
  S().root.reset();
  S().durable.reset();
}

const StorageStrings& StorageSessionStrings() {
  Session& s = S();
  if (!s.strings) {
    StorageStrings t;
    t.yes = ReadString(kStrYes, "Y");
    t.internal = ReadString(kStrInternal, "I");
    t.external = ReadString(kStrExternal, "E");
    s.strings = std::move(t);
  }
  return *s.strings;
}

bool StorageCustomIsText(int n, const char* value11) {
  Session& s = S();
  if (!s.control_read) {
    // Set before the read, so a failed read is not repeated until the reset and the byte test
    // below decides instead.
    s.control_read = true;
    s.have_control = EngReadControl(s.control) == 0;
    s.text_letter = ReadString(kStrCustomTextLetter, "");
  }
  if (s.have_control && !s.text_letter.empty()) {
    char letter = static_cast<char>(layout::GetU8(s.control, layout::control::CustomType(n)));
    return letter == s.text_letter[0];
  }
  // No control record: text is what reads as text up to its NUL.
  for (int i = 0; i < 11; ++i) {
    unsigned char c = static_cast<unsigned char>(value11[i]);
    // The bytes 'A', 'B', 0 give true, as does a leading 0; eleven printable bytes without a NUL
    // give false.
    if (c == 0) return true;
    if (c < 32 || c == 127) return false;
  }
  return false;
}

void StorageSessionReset() {
  ++g_generation;
  Session& s = S();
  s.root.reset();
  s.durable.reset();
  s.strings.reset();
  s.control_read = false;
  s.have_control = false;
  s.text_letter.clear();
}
