// Fuzz target: ExpandArgs and ProcessArgs with a switch table like the
// programs' and a response file whose bytes come from the input.
//
// Input: one argument per line up to a line "%%"; the bytes after it are the
// response file. The argument ^R names that file; any other argument that
// begins with ^ names a file that does not exist (so nothing outside the
// input is read). The first byte of the input picks the minimum number of
// positional arguments (0-3).
//
// ExitProgram is trapped (SetExitTrap) and thrown back here, so every run
// ends in this frame. Checked: the expansion equals an independent model of
// the pool, the 98-entry limit and the word rules, or the run ends with
// exit code 2 exactly when the model says it must; parsing ends with 0 or a
// usage error (1); the positional arguments are the non-switch arguments in
// order; a file-name (SW_PATH) value is stored whole, never cut.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/exit_trap.h"
#include "fuzz/fuzz_support.h"
#include "lib/cmdline/cmdline.h"

namespace {

std::string g_dir;

void Check(bool ok, const char* what) { fuzz::Check(ok, "cmdline", what); }

struct Input {
  int min_positional = 0;
  std::vector<std::string> args;  // argv, argument 0 included
  std::string response;           // the bytes of ^R
};

Input Split(const uint8_t* data, size_t size) {
  Input in;
  in.args.push_back("/usr/bin/QLFuzz.exe");
  if (size == 0) return in;
  in.min_positional = data[0] % 4;
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line == "%%") {
      if (pos < text.size()) in.response = text.substr(pos);
      break;
    }
    // An argument cannot hold a NUL byte: it ends there.
    line.resize(std::strlen(line.c_str()));
    if (!line.empty() && line[0] == '^')
      line = line == "^R" ? "^" + g_dir + "/r.rsp" : "^" + g_dir + "/missing.rsp";
    if (in.args.size() < 130) in.args.push_back(line);
  }
  return in;
}

// What ExpandArgs must give: the entries, or exit code 2 (expected_exit).
struct Model {
  std::vector<std::string> entries;
  bool exits = false;
};

Model Expected(const Input& in) {
  Model m;
  size_t pool_left = kArgPoolSize;
  std::string rsp = "^" + g_dir + "/r.rsp";
  for (size_t i = 0; i < in.args.size() && !m.exits; ++i) {
    const std::string& a = in.args[i];
    if (i == 0 || a[0] != '^') {
      if (m.entries.size() >= static_cast<size_t>(kMaxArgs)) m.exits = true;
      else m.entries.push_back(a);
      continue;
    }
    if (a != rsp || in.response.size() > kResponseFileMax) {
      m.exits = true;  // missing, or longer than any command line needs
      continue;
    }
    std::string word;
    auto take = [&]() {
      if (word.size() > kResponseWordSize - 1 || pool_left < word.size() + 1 ||
          m.entries.size() >= static_cast<size_t>(kMaxArgs)) {
        m.exits = true;
      } else {
        m.entries.push_back(word);
        pool_left -= word.size() + 1;
      }
      word.clear();
    };
    for (char c : in.response) {
      if (m.exits) break;
      if (c == '\0' || std::isspace(static_cast<unsigned char>(c))) {
        if (!word.empty()) take();
      } else {
        word += c;
      }
    }
    if (!m.exits && !word.empty()) take();
  }
  return m;
}

// The table of a program: paths, a code, flags, a repeated switch with a
// handler, an optional value, a required switch only when asked for.
struct Table {
  char data[140] = "", strdir[140] = "", log[16] = "", err[140] = "", user[10] = "",
       opt[4] = "x";
  unsigned char stat = 9, nc = 9, debug = 9;
  std::vector<SwitchDef> defs;
  explicit Table(bool required) {
    defs = {
        {"DATA", data, sizeof data, nullptr, nullptr, SW_VALUE | SW_PATH},
        {"strdir", strdir, sizeof strdir, nullptr, nullptr, SW_VALUE | SW_PATH},
        {"log", log, sizeof log, nullptr, nullptr, SW_VALUE | SW_PATH},
        {"Err", err, sizeof err, nullptr, nullptr, SW_PATH},
        {"USER", user, sizeof user, nullptr, nullptr,
         static_cast<uint16_t>(SW_VALUE | SW_UPPER | (required ? SW_REQUIRED : 0))},
        {"stat", nullptr, 0, &stat, nullptr, SW_NOVALUE},
        {"NC", nullptr, 0, &nc, nullptr, SW_NOVALUE | SW_INVERT},
        {"chg", nullptr, 0, nullptr, [](const char* v) { Check(std::strlen(v) < 256, "handler value"); },
         SW_VALUE | SW_REPEAT},
        {"o", opt, sizeof opt, nullptr, nullptr, SW_REPEAT},
        {"\xc3\xa9t\xc3\xa9", nullptr, 0, nullptr, nullptr, 0},
        {"?", nullptr, 0, nullptr, [](const char*) { ExitProgram(kExitUsage); }, SW_HELP},
        {"DEBUG", nullptr, 0, &debug, nullptr, SW_NOVALUE | SW_HELP},
        {nullptr, nullptr, 0, nullptr, nullptr, 0},
    };
  }
};

bool EndsWithValue(const std::string& arg, const char* value) {
  size_t n = std::strlen(value);
  if (arg.size() < n + 1) return false;
  char before = arg[arg.size() - n - 1];
  return (before == '=' || before == '-') && arg.compare(arg.size() - n, n, value) == 0;
}

// After ParseSwitches over `list` (the expansion, `all` its entries as
// given): the positional arguments are a subsequence of the expansion (the
// same pointers), holding every argument that cannot be a switch and not
// the first //; a file-name value is one that some argument ends with, whole.
void CheckParsed(char* const* all, int n, char* const* list, int count, const Table& table) {
  Check(count >= 1 && count <= n && list[count] == nullptr, "positional count");
  int k = 1;
  bool ended = false;
  for (int i = 1; i <= count; ++i) {
    // Entries passed over must be switches; at i == count, all that remain.
    for (; k < n && (i == count || all[k] != list[i]); ++k) {
      Check(!ended && all[k][0] == '/', "an argument that cannot be a switch was dropped");
      if (std::strcmp(all[k], "//") == 0) ended = true;
    }
    if (i == count) break;
    Check(k < n, "a positional argument that was not given, or out of order");
    Check(ended || std::strcmp(all[k], "//") != 0, "the first // is positional");
    ++k;
  }
  for (const SwitchDef& e : table.defs) {
    if (!e.name || !(e.rules & SW_PATH) || !(e.rules & SW_SEEN) || !e.value[0]) continue;
    Check(std::strlen(e.value) < e.value_size, "value overruns its buffer");
    bool whole = false;
    for (int i = 0; i < n; ++i) whole = whole || EndsWithValue(all[i], e.value);
    Check(whole, "a file-name value was cut");
  }
}

// ProcessArgs must hand its work routine what ParseSwitches gave.
std::vector<std::string> g_parsed;
bool g_ran = false;

int Run(int count, char** list) {
  g_ran = true;
  std::vector<std::string> got(list + 1, list + count);
  Check(got == g_parsed && list[count] == nullptr, "ProcessArgs's positionals differ");
  return 7;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::TrapExits();
  g_dir = fuzz::ScratchDir("cmdline");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_dir.empty()) LLVMFuzzerInitialize(nullptr, nullptr);
  Input in = Split(data, size);
  std::ofstream(g_dir + "/r.rsp", std::ios::binary | std::ios::trunc) << in.response;
  std::vector<std::string> argv_text = in.args;
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  // 1. The expansion against the model.
  Model model = Expected(in);
  static char* list[kArgListSize];
  static char pool[kArgPoolSize];
  int n = 0;
  try {
    n = ExpandArgs(argv.data(), list, pool, sizeof pool);
    Check(list[n] == nullptr, "expansion not ended");
    Check(!model.exits, "expansion went on where it must end with code 2");
    Check(std::vector<std::string>(list, list + n) == model.entries,
          "expansion differs from the model");
  } catch (const fuzz::Exited& e) {
    Check(e.code == kExitNoFile, "expansion ended with a code other than 2");
    Check(model.exits, "expansion ended where the model goes on");
    return 0;
  }

  // 2. The switches over a copy of the expansion.
  bool required = in.min_positional == 3;
  int min_positional = in.min_positional % 3;
  bool usage = false;
  g_parsed.clear();
  {
    char* copy[kArgListSize];
    std::memcpy(copy, list, sizeof copy);
    Table table(required);
    try {
      int count = ParseSwitches(n, copy, table.defs.data());
      CheckParsed(list, n, copy, count, table);
      for (int i = 1; i < count; ++i) g_parsed.push_back(copy[i]);
      usage = count - 1 < min_positional;
    } catch (const fuzz::Exited& e) {
      Check(e.code == kExitUsage, "parsing ended with a code other than 1");
      usage = true;
    }
  }

  // 3. The whole of ProcessArgs comes to the same.
  Table table(required);
  g_ran = false;
  try {
    char name[kProgramNameSize];
    int rc = ProcessArgs(static_cast<int>(in.args.size()), argv.data(), table.defs.data(),
                         min_positional, name, Run, nullptr, [] { PrintMsg("usage\n"); });
    Check(rc == 7 && g_ran && !usage, "ProcessArgs ran where a usage error was due");
    Check(std::strcmp(name, "qlfuzz") == 0, "program name");
  } catch (const fuzz::Exited& e) {
    Check(e.code == kExitUsage && !g_ran && usage, "ProcessArgs ended unlike its parts");
  }
  return 0;
}
