// The command line: response files, switch tables, positional arguments.
//
// A program's switch table is an array of SwitchDef ended by an entry whose
// name is nullptr, one line per switch:
//   static char g_data[140];  static unsigned char g_stat;
//   SwitchDef g_switches[] = {
//     {"data", g_data, sizeof g_data, nullptr, nullptr, SW_VALUE},
//     {"stat", nullptr, 0, &g_stat, nullptr, SW_NOVALUE},
//     {"?",    nullptr, 0, nullptr, Usage, SW_HELP},
//     {nullptr},
//   };
// Names are matched upper-cased (tables may hold mixed case).
//
// Syntax: /name, /name=value or /name-value; several switches in one
// argument (/stat/log=run.log). A value runs to the end of its argument, so
// it may hold slashes (/data=/srv/ql/legal). An argument that begins with a
// slash, whose first switch name is not in the table, and whose directory
// part (up to its last slash, a further slash after the first) exists, is a
// positional path (/srv/in/list.txt). After the argument // every argument
// is positional. ^file inserts the words of a response file in place (no
// nesting).
//
// Buffers: a switch name holds 79 characters and a value 255; longer ones
// are CUT to that length (at a character boundary), and a value is then
// stored cut to its buffer's size, except for SW_PATH switches, whose value
// names a file: one that does not fit its buffer is refused (usage error),
// since a cut name opens another file. A response-file word longer than 139
// characters is refused for the same reason (exit code 2).
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/report/report.h"

constexpr std::uint16_t SW_INVERT = 0x0001;    // flag starts at 1, giving the switch sets 0
constexpr std::uint16_t SW_VALUE = 0x0002;     // a value is required
constexpr std::uint16_t SW_NOVALUE = 0x0004;   // no value allowed
constexpr std::uint16_t SW_UPPER = 0x0008;     // value upper-cased before stored/handed on
constexpr std::uint16_t SW_REPEAT = 0x0010;    // may be given more than once
constexpr std::uint16_t SW_REQUIRED = 0x0020;  // must be given
constexpr std::uint16_t SW_HELP = 0x0040;      // help/diagnostic switch; no effect on parsing
constexpr std::uint16_t SW_PATH = 0x0080;      // the value names a file: refused, not cut, when too long
constexpr std::uint16_t SW_SEEN = 0x4000;      // set by the parser when given

// Called with the value text (empty when none) each time the switch is given.
using SwitchHandler = void (*)(const char* value);

struct SwitchDef {
  const char* name;          // without the slash; nullptr ends the table
  char* value;               // receives the value (cut to value_size - 1), or nullptr
  std::size_t value_size;    // size of the value buffer
  unsigned char* flag;       // 0/1 at start and when given (SW_INVERT), or nullptr
  SwitchHandler handler;     // or nullptr
  std::uint16_t rules;       // SW_* bits
};

constexpr int kMaxArgs = 98;            // arguments, argument 0 included
constexpr int kArgListSize = 100;       // entries of an argument list (null-ended)
constexpr std::size_t kArgPoolSize = 1024;
constexpr std::size_t kSwitchNameSize = 80;
constexpr std::size_t kSwitchValueSize = 256;
constexpr std::size_t kResponseWordSize = 140;
// A response file is read up to this many bytes; a longer one (a device
// that never ends) is refused like words that do not fit the pool.
constexpr std::size_t kResponseFileMax = 64 * 1024;

// The program's usage routine: prints the usage text with UsageLine and ends
// with ExitProgram(kExitUsage) (it is also the handler of the help switches).
// Should it return, the library ends the run with exit code 1 anyway.
using UsageRoutine = void (*)();
// The program's start-up routine (dataset, logs), given argument 0.
using InitRoutine = void (*)(const char* program_path);
// The program's work routine: positional count + 1 and the list (entry 0 is
// argument 0, then the positional arguments, then nullptr). Its result is
// ProcessArgs's result.
using WorkRoutine = int (*)(int count, char** list);

// The usage routine that the parser calls on a usage error (ProcessArgs sets
// it). UsageError: runs it, then ENDS THE RUN with exit code 1.
void SetUsageRoutine(UsageRoutine usage);
[[noreturn]] void UsageError();

// Renames the program (program_name, 140 bytes, usually ProgramName()) to
// the lower-case base name of argv[0], expands response files, parses the
// switches (table may be nullptr), checks the positional count
// ("Required argument(s) missing.\n" + usage, exit 1), calls init with
// argv[0], then returns run's result (0 without run). Usage errors and a too
// complex command line END THE RUN (codes 1 and 2).
int ProcessArgs(int argc, char** argv, SwitchDef* table, int min_positional,
                char* program_name, WorkRoutine run, InitRoutine init, UsageRoutine usage);

// Copies the null-ended argument list into new_list (kArgListSize entries),
// response files expanded, words kept in pool. Returns the entry count.
// ENDS THE RUN with code 2 on the 99th argument, when the words do not fit
// the pool, or when a response file does not open.
int ExpandArgs(char** args, char** new_list, char* pool, std::size_t pool_size);

// Appends the words of response file `name` to new_list at *count, copying
// them into the pool at *pool_pos (*pool_left bytes left). Same failures,
// and also (code 2) a word longer than 139 characters, a file longer than
// kResponseFileMax and a read error; a closed window ends the run (code 3).
void ReadResponse(const char* name, int* count, char** new_list, char** pool_pos,
                  std::size_t* pool_left);

// Applies the table to list[1..count-1], moving positional arguments down
// after list[0] and ending them with nullptr. Usage errors END THE RUN.
// Returns the positional count + 1.
int ParseSwitches(int count, char** list, SwitchDef* table);

// Handles one argument that begins with a slash (one or more switches).
// Usage errors END THE RUN.
void ParseSwitchArg(const char* text, SwitchDef* table);

// Copies text into out (out_size bytes, cut) up to the delimiter or the end;
// returns the position after the delimiter, or of the end.
const char* SplitItem(char* out, std::size_t out_size, const char* text, char delimiter);

// Checks a switch table for what the parser cannot mean: a name used twice
// (matched upper-cased), an empty name before the end, SW_VALUE together
// with SW_NOVALUE, SW_SEEN set before parsing, SW_UPPER, SW_PATH or a value
// buffer on a SW_NOVALUE switch, a value buffer of size 0. Writes one line per problem
// to report (may be nullptr) and returns the number of problems. Programs'
// unit tests run it over their tables.
int CheckSwitchTable(const SwitchDef* table, Stream* report);
