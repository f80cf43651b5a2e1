// ParseSwitches and ParseSwitchArg: the switch table applied to the
// arguments.
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "lib/cmdline/cmdline.h"
#include "lib/charset/cp1252.h"
#include "lib/charset/utf8.h"

namespace {

bool EndsName(char c) { return c == '\0' || c == '=' || c == '/' || c == '-'; }

// Reads the switch name at p (just after its slash) into name, upper-cased
// and cut to 79 bytes at a character boundary; returns where it ended.
const char* ReadName(const char* p, char (&name)[kSwitchNameSize]) {
  const char* start = p;
  while (!EndsName(*p)) ++p;
  CopyCut(name, sizeof name, std::string_view(start, static_cast<std::size_t>(p - start)));
  UpperNativeInPlace(name);
  return p;
}

// The table name as the messages show it.
std::string UpperName(const char* table_name) {
  std::string s = table_name;
  UpperNativeInPlace(s.data());
  return s;
}

SwitchDef* FindSwitch(SwitchDef* table, const char* name) {
  for (SwitchDef* e = table; e->name && e->name[0]; ++e)
    if (UpperName(e->name) == name) return e;
  return nullptr;
}

enum class Rule { kRepeated, kNoValue, kValueRequired, kPathTooLong };

// The longest value a SW_PATH switch takes whole.
std::size_t PathCapacity(const SwitchDef* e) {
  std::size_t size = e->value && e->value_size < kSwitchValueSize ? e->value_size : kSwitchValueSize;
  return size > 0 ? size - 1 : 0;
}

[[noreturn]] void RuleBroken(Rule rule, const SwitchDef* e) {
  std::string name = UpperName(e->name);
  switch (rule) {
    case Rule::kRepeated:
      PrintMsg("The %c%s switch can't be used more than once.\n", '/', name.c_str());
      break;
    case Rule::kNoValue:
      PrintMsg("No value allowed for the %c%s switch.\n", '/', name.c_str());
      break;
    case Rule::kValueRequired:
      PrintMsg("A value is required for the %c%s switch.\n", '/', name.c_str());
      break;
    case Rule::kPathTooLong:
      PrintMsg("The value of the %c%s switch is too long (at most %zu characters).\n", '/',
               name.c_str(), PathCapacity(e));
      break;
  }
  UsageError();
}

// An argument that begins with a slash, whose first switch name is not in
// the table and whose directory part (up to its last slash, past the first
// character) exists, is a positional path rather than switches. In a path
// pattern with wildcards ("*", "?", "[") the directory part ends before the
// first of them (/srv/in/*/x.txt: /srv/in).
bool IsPositionalPath(const char* arg, SwitchDef* table) {
  char name[kSwitchNameSize];
  ReadName(arg + 1, name);
  if (FindSwitch(table, name)) return false;
  std::string path(arg, std::strcspn(arg, "*?["));
  const std::size_t last = path.rfind('/');
  if (last == 0 || last == std::string::npos) return false;
  std::string dir = path.substr(0, last);
  struct stat st;
  return ::stat(FileSystemName(dir.c_str()), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

void ParseSwitchArg(const char* text, SwitchDef* table) {
  const char* p = text;
  while (*p) {
    if (*p == '/') ++p;
    char name[kSwitchNameSize];
    p = ReadName(p, name);
    char value[kSwitchValueSize] = "";
    std::size_t value_length = 0;
    if (*p == '=' || *p == '-') {
      // The value runs to the end of the argument (it may hold slashes);
      // beyond 255 bytes it is cut (a SW_PATH value is refused below).
      value_length = std::strlen(p + 1);
      CopyCut(value, sizeof value, p + 1);
      p += value_length + 1;
    }
    SwitchDef* e = FindSwitch(table, name);
    if (!e) {
      PrintMsg("Unknown switch. (%s)\n", name);
      UsageError();
    }
    if (!(e->rules & SW_REPEAT) && (e->rules & SW_SEEN))
      RuleBroken(Rule::kRepeated, e);
    e->rules |= SW_SEEN;
    if ((e->rules & SW_NOVALUE) && value[0]) RuleBroken(Rule::kNoValue, e);
    if ((e->rules & SW_VALUE) && !value[0]) RuleBroken(Rule::kValueRequired, e);
    // A cut file name would open another file.
    if ((e->rules & SW_PATH) && value_length > PathCapacity(e)) RuleBroken(Rule::kPathTooLong, e);
    if (e->rules & SW_UPPER) UpperNativeInPlace(value);
    if (e->value && e->value_size > 0) CopyCut(e->value, e->value_size, value);
    if (e->flag) *e->flag = (e->rules & SW_INVERT) ? 0 : 1;
    if (e->handler) e->handler(value);
  }
}

int ParseSwitches(int count, char** list, SwitchDef* table) {
  for (SwitchDef* e = table; e->name; ++e)
    if (e->flag) *e->flag = (e->rules & SW_INVERT) ? 1 : 0;
  int out = 1;
  bool switches_ended = false;
  for (int i = 1; i < count; ++i) {
    char* arg = list[i];
    if (switches_ended || arg[0] != '/') {
      list[out++] = arg;
    } else if (std::strcmp(arg, "//") == 0) {
      switches_ended = true;
    } else if (IsPositionalPath(arg, table)) {
      list[out++] = arg;
    } else {
      ParseSwitchArg(arg, table);
    }
  }
  list[out] = nullptr;
  bool missing = false;
  for (SwitchDef* e = table; e->name; ++e) {
    if ((e->rules & SW_REQUIRED) && !(e->rules & SW_SEEN)) {
      PrintMsg("The %c%s switch is required but was not given.\n", '/', UpperName(e->name).c_str());
      missing = true;
    }
  }
  if (missing) UsageError();
  return out;
}

const char* SplitItem(char* out, std::size_t out_size, const char* text, char delimiter) {
  const char* end = std::strchr(text, delimiter);
  if (delimiter == '\0' || !end) end = text + std::strlen(text);
  CopyCut(out, out_size, std::string_view(text, static_cast<std::size_t>(end - text)));
  return *end ? end + 1 : end;
}
