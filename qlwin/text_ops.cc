// EngConvertText and EngNormalizeKey.
#include <cstring>

#include "qlwin/qlwin.h"
#include "lib/charset/cp1252.h"
#include "qlwin/charset.h"
#include "qlwin/engine.h"
#include "qlwin/fault.h"
#include "qlwin/store.h"

int EngConvertText(int direction, char* text, size_t size) {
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
