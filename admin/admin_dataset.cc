#include "admin/admin_dataset.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "lib/engine/charset.h"
#include "lib/engine/dataset.h"
#include "lib/engine/engine_error.h"
#include "qlwin/layout/control.h"
#include "lib/profile/dates.h"

namespace {

bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

const char* AdminContext::DateFormat() const {
  return reinterpret_cast<const char*>(control + layout::control::kDateFormat.offset);
}

std::string FindAdminStrings(const char* argv0, const std::string& given) {
  if (!given.empty()) return IsFile(given) ? given : std::string();
  // The program's own directory first: build/bin holds QUILLON.CTX.
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir;
  if (n > 0) {
    self[n] = '\0';
    dir = self;
  } else if (argv0) {
    dir = argv0;
  }
  size_t slash = dir.rfind('/');
  if (slash != std::string::npos) {
    std::string path = dir.substr(0, slash + 1) + "QUILLON.CTX";
    if (IsFile(path)) return path;
  }
  if (IsFile("QUILLON.CTX")) return "QUILLON.CTX";
  // Last, the installation's own copy (/usr/share/quillon for /usr/bin).
  std::string installed = dir.empty() ? std::string() : InstalledStringsFile(dir.c_str());
  return !installed.empty() && IsFile(installed) ? installed : std::string();
}

std::string EngineErrorText(int code) {
  int detail = EngGetLastError();
  char text[256] = "";
  EngGetErrorText(text, sizeof text);
  std::string out = "(" + std::to_string(code) + ", " + std::to_string(detail) + ")";
  if (text[0]) {
    out += std::string(" ") + ToNative(text, sizeof text);
  } else {
    // Without a text of the engine's own, the message of the code's table
    // (the detail's for a general -1), as the programs report it.
    int shown = code == -1 && detail != 0 && detail != -1 ? detail : code;
    if (const char* known = EngErrorText(shown)) out += std::string(" ") + known;
  }
  return out;
}

int OpenAdminDataset(const std::string& dir, const std::string& strings, AdminContext* ctx) {
  ctx->dir = dir;
  int rc = EngOpenDataset(dir.c_str(), strings.c_str(), nullptr, nullptr);
  if (rc != 0) {
    int detail = EngGetLastError();
    if (detail == kEngFileMissing)
      std::fprintf(stderr, "QLAdmin: %s is not a dataset (no dataset.db).\n", dir.c_str());
    else
      std::fprintf(stderr, "QLAdmin: cannot open dataset %s: %s\n", dir.c_str(),
                   EngineErrorText(rc).c_str());
    return 200;
  }
  rc = EngReadControl(ctx->control);
  if (rc != 0) {
    std::fprintf(stderr, "QLAdmin: cannot read the control record of %s: %s\n", dir.c_str(),
                 EngineErrorText(rc).c_str());
    EngCloseDataset();
    return 200;
  }
  // Read once: every date cell of a load needs them.
  ctx->dateWords = ReadDateWords();
  return 0;
}

int CloseAdminDataset() {
  int rc = EngCloseDataset();
  if (rc != 0) {
    std::fprintf(stderr, "QLAdmin: error closing the dataset: %s\n", EngineErrorText(rc).c_str());
    return 200;
  }
  return 0;
}

bool ToInternal(const std::string& native, size_t width, std::string* out, std::string* why) {
  // Plain ASCII is the same text in both character sets: nothing to convert
  // (most cells of a load are).
  bool ascii = true;
  for (unsigned char c : native) {
    if (c == 0 || c >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) {
    if (native.size() + 1 > width) {
      *why = "is longer than " + std::to_string(width - 1) + " characters";
      return false;
    }
    *out = native;
    return true;
  }
  if (native.find('\0') != std::string::npos) {
    *why = "holds a NUL character";
    return false;
  }
  std::vector<char> buf(native.begin(), native.end());
  buf.push_back('\0');
  ConvertText(kToInternal, buf.data(), buf.size());
  std::string internal(buf.data());
  // Converting back must give the text as typed, else a character was lost.
  if (ToNative(internal.c_str(), internal.size() + 1) != native) {
    *why = "holds a character the dataset cannot store";
    return false;
  }
  if (internal.size() + 1 > width) {
    *why = "is longer than " + std::to_string(width - 1) + " characters";
    return false;
  }
  *out = std::move(internal);
  return true;
}

std::string ToNative(const char* internal, size_t width) {
  size_t n = strnlen(internal, width);
  // A Windows-1252 character takes at most 3 bytes in UTF-8.
  std::vector<char> buf(n * 3 + 1, '\0');
  std::memcpy(buf.data(), internal, n);
  ConvertText(kToNative, buf.data(), buf.size());
  return std::string(buf.data());
}

namespace {

// The format with its two-digit year widened to four digits.
std::string FourDigitYearFormat(const char* format, char yearLetter) {
  std::string f = format;
  size_t at = f.find(std::string(2, yearLetter));
  if (at == std::string::npos) return f;
  if (f.compare(at, 4, std::string(4, yearLetter)) == 0) return f;
  f.insert(at, 2, yearLetter);
  return f;
}

}  // namespace

std::string DateText(uint32_t date, const char* format, const DateWords& words) {
  if (date == 0) return "";
  char text[64];
  FormatDate(date, format, text, sizeof text, words);
  PackedDate back = 0;
  if (ParseDate(&back, text, format, words) == 0 && back == date) return text;
  std::string wide = FourDigitYearFormat(format, words.year);
  FormatDate(date, wide.c_str(), text, sizeof text, words);
  back = 0;
  if (ParseDate(&back, text, format, words) == 0 && back == date) return text;
  // Not a calendar date the format can show (damaged data): the raw value.
  return "#" + std::to_string(date);
}

bool ParseDateText(const std::string& text, const char* format, const DateWords& words,
                   uint32_t* out, std::string* why) {
  if (text.empty()) {
    *out = 0;
    return true;
  }
  if (text[0] == '#') {
    uint64_t v;
    if (!ParseUnsigned(text.substr(1), UINT32_MAX, &v, why)) return false;
    *out = static_cast<uint32_t>(v);
    return true;
  }
  if (text.size() > kDateTextMax) {
    *why = "is not a date in the format " + std::string(format) + " (too long)";
    return false;
  }
  // The dataset's parser skips what is not a digit; a load is stricter, so
  // that a typing error is refused rather than read as some date: only
  // digits, blanks, the format's own separators and (with month names)
  // letters may appear.
  const char month[4] = {words.month, words.month, words.month, '\0'};
  bool names = std::strstr(format, month) != nullptr;
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if (std::isdigit(u) || c == ' ') continue;
    bool letter = std::isalpha(u) || u >= 0x80;
    bool separator = !std::isalnum(u) && u < 0x80 && std::strchr(format, c) != nullptr;
    if (!separator && !(names && letter)) {
      *why = "is not a date in the format " + std::string(format);
      return false;
    }
  }
  PackedDate d = 0;
  if (ParseDate(&d, text.c_str(), format, words) != 0) {
    *why = "is not a date in the format " + std::string(format);
    return false;
  }
  *out = d;
  return true;
}

bool ParseUnsigned(const std::string& text, uint64_t max, uint64_t* out, std::string* why) {
  if (text.empty() || text.size() > 19 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    *why = "is not a number";
    return false;
  }
  uint64_t v = std::stoull(text);
  if (v > max) {
    *why = "is larger than " + std::to_string(max);
    return false;
  }
  *out = v;
  return true;
}
