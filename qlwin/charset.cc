#include "qlwin/charset.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "lib/charset/cp1252.h"
#include "lib/charset/utf8.h"
#include "qlwin/qlwin.h"
#include "qlwin/store.h"

namespace {

bool LocaleIsUtf8() {
  const char* cs = nl_langinfo(CODESET);
  // The C/POSIX locale counts as UTF-8: the native text of this system is UTF-8 there.
  return cs == nullptr || std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0 ||
         std::strcmp(cs, "ANSI_X3.4-1968") == 0;
}

// Conversion through iconv for a locale that is not UTF-8; each character
// that does not convert becomes '?'.
std::string IconvConvert(const std::string& in, const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return in;
  std::string out;
  char buf[256];
  char* src = const_cast<char*>(in.data());
  size_t left = in.size();
  while (left > 0) {
    char* dst = buf;
    size_t room = sizeof buf;
    size_t r = iconv(cd, &src, &left, &dst, &room);
    out.append(buf, dst - buf);
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: skip one input byte, write '?'.
      out += '?';
      ++src;
      --left;
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace

int ConvertInPlace(int direction, char* text, size_t size) {
  if (text == nullptr || (direction != 1 && direction != 2)) return StoreFail(kEngInvalidParam);
  std::string in(text);
  size_t max = size == 0 ? in.size() : size - 1;
  bool utf8 = LocaleIsUtf8();
  std::string out;
  if (direction == 1) {
    out = utf8 ? Utf8ToCp1252(in) : IconvConvert(in, "WINDOWS-1252", nl_langinfo(CODESET));
    if (out.size() > max) out.resize(max);  // one byte a character: any cut is a boundary
  } else {
    out = utf8 ? Cp1252ToUtf8(in) : IconvConvert(in, nl_langinfo(CODESET), "WINDOWS-1252");
    out.resize(utf8 ? Utf8CutBytes(out, max) : std::min(out.size(), max));
  }
  std::memcpy(text, out.data(), out.size());
  text[out.size()] = '\0';
  return 0;
}
