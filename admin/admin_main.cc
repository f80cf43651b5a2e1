// QLAdmin: creates, loads, dumps, sets and checks Quillon datasets.
//   QLAdmin [--strings FILE] COMMAND ARGS...
// The commands and file formats are described in admin/README.md.
#include <cstdio>
#include <cstring>
#include <string>

#include "admin/commands.h"

namespace {

struct CommandEntry {
  const char* name;
  int (*run)(const AdminArgs&);
  const char* usage;
};

const CommandEntry kCommands[] = {
    {"create", CmdCreate, "create DIR [--code CODE]   a new, empty dataset in DIR"},
    {"load", CmdLoad, "load DIR TABLE FILE        add the rows of a CSV file (- = standard input)"},
    {"dump", CmdDump, "dump DIR TABLE             the table as CSV on standard output"},
    {"set", CmdSet, "set DIR NAME=VALUE...      change control-record fields and engine settings"},
    {"show", CmdShow, "show DIR                   the control-record fields and engine settings"},
    {"check", CmdCheck, "check DIR                  integrity check; exit code 0 only when clean"},
    {"clean", CmdClean, "clean DIR [--dry-run] [--min-age S]  remove the stray files check lists"},
    {"index", CmdIndex, "index DIR                  rebuild the text index"},
    {"tables", CmdTables, "tables                     the table names load and dump take"},
};

void Usage(FILE* out) {
  std::fprintf(out, "usage: QLAdmin [--strings FILE] COMMAND ARGS...\n");
  for (const CommandEntry& c : kCommands) std::fprintf(out, "  QLAdmin %s\n", c.usage);
}

}  // namespace

int main(int argc, char** argv) {
  AdminArgs args;
  args.argv0 = argv[0];
  int i = 1;
  while (i < argc && std::strncmp(argv[i], "--", 2) == 0 && std::strlen(argv[i]) > 2) {
    if (std::strcmp(argv[i], "--strings") == 0 && i + 1 < argc) {
      args.strings = argv[i + 1];
      i += 2;
    } else if (std::strcmp(argv[i], "--help") == 0) {
      Usage(stdout);
      return kAdminOk;
    } else {
      std::fprintf(stderr, "QLAdmin: unknown option %s\n", argv[i]);
      Usage(stderr);
      return kAdminRefused;
    }
  }
  if (i >= argc) {
    Usage(stderr);
    return kAdminRefused;
  }
  std::string command = argv[i++];
  for (; i < argc; ++i) args.words.push_back(argv[i]);
  for (const CommandEntry& c : kCommands)
    if (command == c.name) return c.run(args);
  std::fprintf(stderr, "QLAdmin: unknown command %s\n", command.c_str());
  Usage(stderr);
  return kAdminRefused;
}
