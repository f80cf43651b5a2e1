/*
 * Keeps the numbered texts of a strings file, with an optional personal file laid over it, in one
 * process-wide map that lookups read. LoadStrings compares what stat says of both files with the
 * last successful load and returns at once when nothing differs. Otherwise it parses them into a
 * local map and replaces the shared one only after both succeeded. EngGetString answers from that
 * shared map, so a load has to come first.
 */
#include "qlwin/strings_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "qlwin/qlwin.h"
#include "lib/charset/cp1252.h"
#include "qlwin/engine.h"
#include "qlwin/fault.h"
#include "qlwin/store.h"

namespace {

std::map<int, std::string> g_strings;
bool g_have_strings = false;

// Which files the strings were loaded from, and as what they were then: an
// open that names the same unchanged files need not read them again (a move
// between two datasets opens one or the other for every step).
struct LoadedFile {
  std::string path;
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime = {}, ctime = {};
  bool operator==(const LoadedFile& o) const {
    return path == o.path && exists == o.exists && dev == o.dev && ino == o.ino &&
           size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
           ctime.tv_nsec == o.ctime.tv_nsec;
  }
};
LoadedFile g_loaded[2];
// False from the start of a reload until it succeeds, so after a failure the next call reads the
// files again.
bool g_loaded_valid = false;

// A path that stat refuses keeps its name with exists false, so it still compares unequal to a
// null path.
LoadedFile Identify(const char* path) {
  LoadedFile f;
  if (path == nullptr) return f;
  f.path = path;
  struct stat st;
  if (::stat(path, &st) != 0) return f;
  f.exists = true;
  f.dev = st.st_dev;
  f.ino = st.st_ino;
  f.size = st.st_size;
  f.mtime = st.st_mtim;
  f.ctime = st.st_ctim;
  return f;
}

constexpr int kMaxStringLength = 511;

// One pass that consumes both characters of an escape: two backslashes followed by n give a
// backslash and an n, not a new line.
std::string Unescape(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      char c = s[i + 1];
      if (c == 'n') { out += '\n'; ++i; continue; }
      if (c == 't') { out += '\t'; ++i; continue; }
      if (c == '\\') { out += '\\'; ++i; continue; }
    }
    out += s[i];
  }
  return out;
}

// 0, or -1 with detail missing (file absent) or -22 (malformed).
int LoadFile(const char* path, int missing, std::map<int, std::string>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return StoreFail(missing);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string error;
  if (!ParseStringsText(ss.str(), path, out, &error)) return StoreFail(kEngOwnText, error);
  return 0;
}

}  // namespace

bool ParseStringsText(const std::string& contents, const std::string& name,
                      std::map<int, std::string>* out, std::string* error) {
  size_t pos = 0;
  int line_no = 0;
  while (pos < contents.size()) {
    size_t end = contents.find('\n', pos);
    if (end == std::string::npos) end = contents.size();
    std::string line = contents.substr(pos, end - pos);
    pos = end + 1;
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    size_t tab = line.find('\t');
    // At most nine digits, so the largest number is 999999999, which fits an int and cannot make
    // std::stoi throw.
    bool digits = tab != std::string::npos && tab > 0 && tab <= 9;
    for (size_t i = 0; digits && i < tab; ++i)
      if (line[i] < '0' || line[i] > '9') digits = false;
    if (!digits) {
      *error = name + " line " + std::to_string(line_no) +
               ": expected a string number, a tab and the text.";
      return false;
    }
    int number = std::stoi(line.substr(0, tab));
    std::string text = Utf8ToCp1252(Unescape(line.substr(tab + 1)));
    // Cut after conversion, so the limit counts internal bytes and a text with its NUL fits in
    // 512.
    if (text.size() > kMaxStringLength) text.resize(kMaxStringLength);
    (*out)[number] = text;
  }
  return true;
}

int LoadStrings(const char* stringsFile, const char* personalStrings) {
  // Taken before reading: a file changed during the load leaves the older stamps behind, and the
  // next call loads again.
  LoadedFile now[2] = {Identify(stringsFile), Identify(personalStrings)};
  if (g_loaded_valid && now[0] == g_loaded[0] && now[1] == g_loaded[1]) return 0;
  g_loaded_valid = false;
  std::map<int, std::string> strings;
  bool have = false;
  if (stringsFile != nullptr && *stringsFile != '\0') {
    if (LoadFile(stringsFile, kEngStringsError, &strings) != 0) return -1;
    have = true;
  }
  if (personalStrings != nullptr && *personalStrings != '\0') {
    // The personal file's texts override the product's.
    if (LoadFile(personalStrings, kEngUserStringsMissing, &strings) != 0) return -1;
    have = true;
  }
  // Reached only when each named file has loaded; an earlier return leaves the previous texts in
  // place.
  g_strings = std::move(strings);
  g_have_strings = have;
  g_loaded[0] = now[0];
  g_loaded[1] = now[1];
  g_loaded_valid = true;
  return 0;
}

int EngGetString(int number, char* buffer, int size) {
  ApiCall call(true);  // keeps the last error (see engine.h)
  int frc;
  if (FaultCheck("EngGetString", &frc)) return frc;
  if (buffer == nullptr || size <= 0) return StoreFail(kEngInvalidParam);
  if (size > 512) size = 512;
  // Set before the lookups, so the caller gets an empty string even when no strings are loaded or
  // the number is unknown.
  buffer[0] = '\0';
  if (!g_have_strings) return StoreFail(kEngStringsError);
  auto it = g_strings.find(number);
  if (it == g_strings.end()) return 0;
  size_t n = it->second.size();
  // One byte stays free for the NUL: size 4 copies at most 3 bytes, size 1 none.
  if (n > static_cast<size_t>(size - 1)) n = size - 1;
  std::memcpy(buffer, it->second.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}
