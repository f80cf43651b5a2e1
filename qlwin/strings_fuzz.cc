// Fuzz target: the strings file loader (ParseStringsText, LoadStrings and
// EngGetString) and the UTF-8 to Windows-1252 conversion it uses.
//
// The first byte picks the mode, the rest is:
//   even: the bytes of a strings file. It loads, or is refused with the
//         number of one of its lines; what loads equals an independent
//         reading of the lines (numbers, escapes, comments, line ends, the
//         511-byte cut), and EngGetString gives each text back.
//   odd:  texts separated by NUL bytes, written as a strings file with the
//         escapes; they read back as they were written.
// In both, the conversion invents no character: every ASCII byte of a
// converted text other than "?" stands in the text it came from (an
// overlong UTF-8 form such as C0 AF must not become "/").
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "fuzz/fuzz_support.h"
#include "qlwin/qlwin.h"
#include "lib/charset/cp1252.h"
#include "qlwin/charset.h"
#include "qlwin/engine.h"
#include "qlwin/strings_file.h"

namespace {

constexpr size_t kMaxText = 511;
std::string g_file;

void Check(bool ok, const char* what, const std::string& detail = "") {
  if (!ok) {
    std::fprintf(stderr, "strings fuzz: %s %s\n", what, detail.c_str());
    std::abort();
  }
}

// What Utf8ToCp1252 gives must not hold an ASCII byte (but "?") that the
// UTF-8 text lacks.
void CheckConversion(const std::string& utf8, const std::string& internal) {
  bool in[128] = {};
  for (unsigned char c : utf8)
    if (c < 128) in[c] = true;
  for (unsigned char c : internal)
    Check(c >= 128 || c == '?' || in[c], "the conversion made an ASCII character up",
          std::to_string(c));
  Check(internal.size() <= utf8.size(), "the conversion grew the text");
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == 'n' || s[i + 1] == 't' || s[i + 1] == '\\')) {
      out += s[i + 1] == 'n' ? '\n' : s[i + 1] == 't' ? '\t' : '\\';
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

// An independent reading; -1 when a line is malformed (*bad = its number).
bool Read(const std::string& contents, std::map<int, std::string>* out, int* bad) {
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
    if (tab == std::string::npos || tab == 0 || tab > 9 ||
        line.find_first_not_of("0123456789") < tab) {
      *bad = line_no;
      return false;
    }
    std::string utf8 = Unescape(line.substr(tab + 1));
    std::string text = Utf8ToCp1252(utf8);
    CheckConversion(utf8, text);
    if (text.size() > kMaxText) text.resize(kMaxText);
    (*out)[std::stoi(line.substr(0, tab))] = text;
  }
  return true;
}

// Loads `contents` through the engine's loader and checks every text.
void CheckLoaded(const std::string& contents, const std::map<int, std::string>& want) {
  std::ofstream(g_file, std::ios::binary | std::ios::trunc) << contents;
  Check(LoadStrings(g_file.c_str(), nullptr) == 0, "LoadStrings refused what parses");
  for (const auto& [number, text] : want) {
    char buf[512];
    int n = EngGetString(number, buf, sizeof buf);
    Check(n == static_cast<int>(text.size()) && std::memcmp(buf, text.data(), text.size()) == 0 &&
              buf[n] == '\0',
          "EngGetString gives another text", std::to_string(number));
  }
}

void ParseFile(const std::string& contents) {
  std::map<int, std::string> got, want;
  std::string error;
  bool ok = ParseStringsText(contents, "F", &got, &error);
  int bad = 0;
  bool readable = Read(contents, &want, &bad);
  Check(ok == readable, ok ? "loaded a malformed file" : "refused a good file", error);
  if (!ok) {
    Check(error == "F line " + std::to_string(bad) +
                       ": expected a string number, a tab and the text.",
          "the refusal names another line", error);
    return;
  }
  Check(got == want, "the loaded texts differ from the file's lines");
  CheckLoaded(contents, want);
}

// Texts written with the escapes read back as written.
void RoundTrip(const std::string& texts) {
  std::string file = "# written by the fuzz target\n";
  std::map<int, std::string> want;
  int number = 1;
  size_t pos = 0;
  while (pos <= texts.size() && number < 200) {
    size_t end = texts.find('\0', pos);
    if (end == std::string::npos) end = texts.size();
    std::string text = texts.substr(pos, end - pos);
    pos = end + 1;
    std::string line = std::to_string(number) + "\t";
    for (char c : text) {
      if (c == '\n') line += "\\n";
      else if (c == '\t') line += "\\t";
      else if (c == '\\') line += "\\\\";
      else line += c;
    }
    file += line + "\n";
    // A CR at the end of a line is the line end's, not the text's.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    std::string internal = Utf8ToCp1252(text);
    CheckConversion(text, internal);
    if (internal.size() > kMaxText) internal.resize(kMaxText);
    want[number++] = internal;
  }
  std::map<int, std::string> got;
  std::string error;
  Check(ParseStringsText(file, "F", &got, &error), "refused the texts it was given", error);
  Check(got == want, "texts do not read back as written");
  CheckLoaded(file, want);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_file.empty()) g_file = fuzz::ScratchDir("strings") + "/QUILLON.CTX";
  if (size == 0) return 0;
  std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) ParseFile(rest);
  else RoundTrip(rest);
  return 0;
}
