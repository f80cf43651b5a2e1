// The engine's last error: the detail code of a -1 result and the engine's
// own text (detail -22).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "qlwin/qlwin.h"
#include "qlwin/store.h"

namespace {
int g_detail = 0;
std::string g_text;
}  // namespace

int StoreFail(int detail, const std::string& text) {
  g_detail = detail;
  if (!text.empty()) g_text = text.substr(0, 199);
  errno = detail;
  return -1;
}

void StoreClearError() { g_detail = 0; }

int EngGetLastError() { return g_detail; }

int EngGetErrorText(char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  if (size > 200) size = 200;
  size_t n = g_text.size();
  if (n > static_cast<size_t>(size - 1)) n = size - 1;
  std::memcpy(buffer, g_text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}
