// ProcessArgs, ExpandArgs and response files.
#include <cctype>
#include <cerrno>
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
  // Nothing is stored until a word is complete, and the file is closed
  // before any refusal ends the run.
  const char* refusal = nullptr;
  auto refuse = [&](const char* message) {
    if (!refusal) refusal = message;
  };
  std::string word;
  bool word_too_long = false;
  auto take_word = [&]() {
    if (word_too_long) {
      // A cut word would name another file or switch value: refused.
      refuse("ERROR: Command line too complex!  A response file word is over 139 "
             "characters.\n");
    } else if (*pool_left < word.size() + 1) {
      refuse("ERROR: Command line too complex!  Arguments too large.\n");
    } else if (*count >= kMaxArgs) {
      refuse("ERROR:  Command line too complex.  Too many arguments.\n");
    } else {
      std::memcpy(*pool_pos, word.c_str(), word.size() + 1);
      new_list[(*count)++] = *pool_pos;
      *pool_pos += word.size() + 1;
      *pool_left -= word.size() + 1;
    }
    word.clear();
    word_too_long = false;
  };
  // More bytes than the pool could ever take words from (a file that never
  // ends, such as a device) are refused like words that do not fit.
  std::size_t read = 0;
  for (int c; !refusal && (c = std::fgetc(f)) != EOF;) {
    if (++read > kResponseFileMax) {
      refuse("ERROR: Command line too complex!  Arguments too large.\n");
      break;
    }
    // White space separates words; so does a NUL byte, which no argument
    // text can hold.
    if (c == 0 || std::isspace(c)) {
      if (!word.empty() || word_too_long) take_word();
    } else if (word.size() < kResponseWordSize - 1) {
      word += static_cast<char>(c);
    } else {
      word_too_long = true;
    }
  }
  if (!refusal && (!word.empty() || word_too_long)) take_word();
  bool failed = std::ferror(f) != 0;
  int error = errno;
  CloseFile(file);
  // A closed window (a signal may also have cut a blocking read short).
  PumpPoint();
  if (refusal) {
    FilePrintf(StdErr, "%s", refusal);
    ExitProgram(kExitNoFile);
  }
  if (failed) {
    FilePrintf(StdErr, "ERROR: Cannot read the response file %s: %s\n", name, std::strerror(error));
    ExitProgram(kExitNoFile);
  }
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
