// EngConvertText and EngNormalizeKey.
#include <cstring>

#include "qlwin/qlwin.h"
#include "lib/charset/cp1252.h"
#include "qlwin/charset.h"
#include "qlwin/engine.h"
#include "qlwin/fault.h"
#include "qlwin/store.h"

namespace {

// Plain ASCII, ended within size bytes (size 0: anywhere): the same text in
// the internal and the native character set.
bool AsciiWithin(const char* text, size_t size) {
  for (size_t i = 0; size == 0 || i < size; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 0) return true;
    if (c >= 0x80) return false;
  }
  return false;
}

}  // namespace

int EngConvertText(int direction, char* text, size_t size) {
  // Most text is plain ASCII: nothing to convert, and no more than the
  // engine lock to take (log lines convert every value they show).
  if (text != nullptr && (direction == 1 || direction == 2) && AsciiWithin(text, size)) {
    EngineLock lock;
    int frc;
    if (FaultCheck("EngConvertText", &frc)) return frc;
    return 0;
  }
  ApiCall call(true);  // keeps the last error (see engine.h)
  int frc;
  if (FaultCheck("EngConvertText", &frc)) return frc;
  return ConvertInPlace(direction, text, size);
}

int EngNormalizeKey(char* code) {
  ApiCall call(true);  // keeps the last error (see engine.h)
  int frc;
  if (FaultCheck("EngNormalizeKey", &frc)) return frc;
  if (code == nullptr) return StoreFail(kEngInvalidParam);
  size_t n = std::strlen(code);
  for (size_t i = 0; i < n; ++i)
    code[i] = static_cast<char>(Cp1252Upper(static_cast<unsigned char>(code[i])));
  while (n > 0 && code[n - 1] == ' ') code[--n] = '\0';
  return 0;
}
