// ProcessArgs, ExpandArgs and response files.
#include <cctype>
#include <cstring>
#include <string>

#include "lib/cmdline/cmdline.h"
#include "lib/charset/utf8.h"

namespace {
UsageRoutine g_usage = nullptr;

[[noreturn]] void TooManyArguments() {
  FilePrintf(StdErr, "ERROR:  Command line too complex.  Too many arguments.\n");
  ExitProgram(kExitNoFile);
}

void Append(int* count, char** new_list, char* arg) {
  if (*count >= kMaxArgs) TooManyArguments();
  new_list[(*count)++] = arg;
}

// The program name after ProcessArgs: argument 0 without its directory,
// lower-cased, up to the first period.
void SetBaseName(char* program_name, const char* arg0) {
  const char* base = std::strrchr(arg0, '/');
  base = base ? base + 1 : arg0;
  std::size_t n = std::strcspn(base, ".");
  CopyCut(program_name, kProgramNameSize, std::string_view(base, n));
  for (char* p = program_name; *p; ++p)
    *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
}
}  // namespace

void SetUsageRoutine(UsageRoutine usage) { g_usage = usage; }

void UsageError() {
  if (g_usage) g_usage();
  ExitProgram(kExitUsage);
}

void ReadResponse(const char* name, int* count, char** new_list, char** pool_pos,
                  std::size_t* pool_left) {
  Stream* file = OpenFileMsg(name, "r", "response", kOpenFatal, nullptr);
  std::FILE* f = StreamFile(file);
  std::string word;
  auto take_word = [&]() {
    // A word longer than the 140-byte word buffer is cut to 139 bytes (at a
    // character boundary); the rest of it is dropped.
    char cut[kResponseWordSize];
    CopyCut(cut, sizeof cut, word);
    word.clear();
    std::size_t len = std::strlen(cut);
    if (*pool_left < len + 1) {
      FilePrintf(StdErr, "ERROR: Command line too complex!  Arguments too large.\n");
      ExitProgram(kExitNoFile);
    }
    std::memcpy(*pool_pos, cut, len + 1);
    char* stored = *pool_pos;
    *pool_pos += len + 1;
    *pool_left -= len + 1;
    Append(count, new_list, stored);
  };
  for (int c; (c = std::fgetc(f)) != EOF;) {
    // White space separates words; so does a NUL byte, which no argument
    // text can hold.
    if (c == 0 || std::isspace(c)) {
      if (!word.empty()) take_word();
    } else {
      word += static_cast<char>(c);
    }
  }
  if (!word.empty()) take_word();
  CloseFile(file);
}

int ExpandArgs(char** args, char** new_list, char* pool, std::size_t pool_size) {
  int count = 0;
  char* pos = pool;
  std::size_t left = pool_size;
  for (int i = 0; args[i]; ++i) {
    // Argument 0 is the program's path, never a response file.
    if (i > 0 && args[i][0] == '^')
      ReadResponse(args[i] + 1, &count, new_list, &pos, &left);
    else
      Append(&count, new_list, args[i]);
  }
  new_list[count] = nullptr;
  return count;
}

int ProcessArgs(int argc, char** argv, SwitchDef* table, int min_positional,
                char* program_name, WorkRoutine run, InitRoutine init, UsageRoutine usage) {
  SetUsageRoutine(usage);
  // Kept for the whole run: the positional arguments point into these.
  static char* list[kArgListSize];
  static char pool[kArgPoolSize];
  static char empty_arg0[] = "";
  static char* no_args[] = {empty_arg0, nullptr};
  // argv is null-ended (argv[argc] == nullptr), as the run-time start-up gives it.
  char** args = argc > 0 && argv && argv[0] ? argv : no_args;
  if (program_name) SetBaseName(program_name, args[0]);

  int count = ExpandArgs(args, list, pool, sizeof pool);
  if (table) count = ParseSwitches(count, list, table);
  if (count - 1 < min_positional) {
    PrintMsg("Required argument(s) missing.\n");
    UsageError();
  }
  if (init) init(list[0]);
  return run ? run(count, list) : 0;
}
