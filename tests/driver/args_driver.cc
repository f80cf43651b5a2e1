// ql-test-args: parses its command line with a switch table and prints what
// it parsed.
//
// The table is QLT_TABLE, entries separated by commas, each
//   name[:RULES[:SIZE]]
// RULES letters: I SW_INVERT, V SW_VALUE, N SW_NOVALUE, U SW_UPPER,
// R SW_REPEAT, Q SW_REQUIRED, H SW_HELP, F SW_PATH, P a handler that prints each call,
// X the usage routine as handler. Every entry has a flag byte and a value
// buffer of SIZE bytes (default 140). QLT_MIN is the minimum number of
// positional arguments. Without QLT_TABLE a table like the utilities' is used.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "lib/cmdline/cmdline.h"

namespace {

const char kDefaultTable[] =
    "data:VF,strdir:VF,user:VU,log:VF,err:VF,stat:N,debug:NH,chg:VRP,opt,quiet:IN,?:HX,h:HX,help:HX";

struct Entry {
  std::string name;
  std::vector<char> value;
  unsigned char flag = 0;
};

std::vector<Entry> g_entries;
std::vector<SwitchDef> g_table;

void Usage() {
  UsageLine(400, 31, "Usage: %s [switches] arguments...\n", ProgramName());
  UsageLine(400, 1, "This line is for version 2 products only.\n");
  UsageLine(400, 30, "  /data=<Quillon dataset path>\n");
  ExitProgram(kExitUsage);
}

// Handlers get only the value; which switch called is told by a separate
// routine per table slot.
template <int N>
void PrintHandler(const char* value) {
  PrintMsg("handler %s: [%s]\n", g_entries[N].name.c_str(), value);
}
constexpr int kMaxEntries = 24;
template <int... I>
constexpr auto MakeHandlers(std::integer_sequence<int, I...>) {
  return std::array<SwitchHandler, sizeof...(I)>{PrintHandler<I>...};
}
constexpr auto kHandlers = MakeHandlers(std::make_integer_sequence<int, kMaxEntries>{});

void BuildTable(const char* table_text) {
  std::string s = table_text;
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= s.size()) {
    std::size_t comma = s.find(',', start);
    if (comma == std::string::npos) comma = s.size();
    if (comma > start) parts.push_back(s.substr(start, comma - start));
    start = comma + 1;
  }
  if (parts.size() > kMaxEntries) parts.resize(kMaxEntries);
  g_entries.resize(parts.size());
  std::vector<std::uint16_t> rules(parts.size());
  std::vector<SwitchHandler> handlers(parts.size());
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string name = parts[i], letters, size;
    if (std::size_t c = name.find(':'); c != std::string::npos) {
      letters = name.substr(c + 1);
      name.resize(c);
      if (std::size_t c2 = letters.find(':'); c2 != std::string::npos) {
        size = letters.substr(c2 + 1);
        letters.resize(c2);
      }
    }
    g_entries[i].name = name;
    g_entries[i].value.assign(size.empty() ? 140 : std::strtoul(size.c_str(), nullptr, 10), '\0');
    for (char l : letters) {
      switch (l) {
        case 'I': rules[i] |= SW_INVERT; break;
        case 'V': rules[i] |= SW_VALUE; break;
        case 'N': rules[i] |= SW_NOVALUE; break;
        case 'U': rules[i] |= SW_UPPER; break;
        case 'R': rules[i] |= SW_REPEAT; break;
        case 'Q': rules[i] |= SW_REQUIRED; break;
        case 'H': rules[i] |= SW_HELP; break;
        case 'F': rules[i] |= SW_PATH; break;
        case 'P': handlers[i] = kHandlers[i]; break;
        case 'X': handlers[i] = [](const char*) { Usage(); }; break;
        default: break;
      }
    }
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    Entry& e = g_entries[i];
    g_table.push_back({e.name.c_str(), e.value.empty() ? nullptr : e.value.data(), e.value.size(),
                       &e.flag, handlers[i], rules[i]});
  }
  g_table.push_back({nullptr, nullptr, 0, nullptr, nullptr, 0});
}

void Init(const char*) { PrintMsg("init\n"); }

int Run(int count, char** list) {
  PrintMsg("program: %s\n", ProgramName());
  PrintMsg("positional: %d\n", count - 1);
  for (int i = 1; i < count; ++i) PrintMsg("  [%d] %s\n", i, list[i]);
  if (list[count] != nullptr) PrintMsg("list not ended\n");
  for (const SwitchDef& d : g_table) {
    if (!d.name) break;
    bool seen = d.rules & SW_SEEN;
    if (!seen && !*d.flag) continue;
    PrintMsg("/%s seen=%d flag=%d value=[%s]\n", d.name, seen ? 1 : 0, *d.flag, d.value ? d.value : "");
  }
  return 0;
}

int Main(int argc, char** argv) {
  const char* table_text = std::getenv("QLT_TABLE");
  BuildTable(table_text ? table_text : kDefaultTable);
  const char* min = std::getenv("QLT_MIN");
  SetMayShow();
  return ProcessArgs(argc, argv, g_table.data(), min ? std::atoi(min) : 0, ProgramName(), Run, Init, Usage);
}

}  // namespace

int main(int argc, char** argv) { return RunProgram("QLTestArgs", argc, argv, Main); }
