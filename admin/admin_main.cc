// QLAdmin: creates, loads, dumps, sets and checks Quillon datasets.
//   QLAdmin [--strings FILE] COMMAND ARGS...
//   QLAdmin --help | help [COMMAND] | COMMAND --help
// The commands and file formats are described in admin/README.md and the
// manual page QLAdmin(1) (man/QLAdmin.1.md, whose command list is checked
// against this table).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "admin/commands.h"

namespace {

// Declared ahead of kCommands because the table stores its address, while its definition below
// reads that same table through FindCommand and Usage.
int CmdHelp(const AdminArgs& args);

// One row serves both dispatch and help: main calls run, Usage prints synopsis and summary, and
// CommandHelp prints synopsis and help.
struct CommandEntry {
  const char* name;
  int (*run)(const AdminArgs&);
  const char* synopsis;  // after "QLAdmin "
  const char* summary;   // one line for the command list
  // Printed as it stands with nothing added after it, so the text must end with its own newline.
  const char* help;      // what `QLAdmin help NAME` adds below the usage line
};

// Usage lists the rows in this order. A new row is enough to make a command callable, listed and
// explained; its name must be unique, since FindCommand stops at the first match.
const CommandEntry kCommands[] = {
    {"create", CmdCreate, "create DIR [--code CODE] [--postgresql CONNINFO]",
     "a new, empty dataset in DIR",
     "Creates the directory DIR (with its parents) and a new dataset in it: the control\n"
     "record (dataset code CODE, by default the letters and digits of the directory's\n"
     "name), the default path rules, the screen definition DEFAULT and the security\n"
     "group PUBLIC. A directory that holds a dataset already is refused.\n"
     "With --postgresql the tables live on a PostgreSQL server, in a schema of their\n"
     "own: CONNINFO is a libpq connection string (host=... dbname=... user=...) without\n"
     "a password (the password file PGPASSFILE or ~/.pgpass and the server's own\n"
     "authentication apply). DIR keeps the file dataset.pg, which names the server and\n"
     "the schema, and the storage root; on many machines DIR is a directory they all\n"
     "mount.\n"},
    {"load", CmdLoad, "load DIR TABLE FILE", "add the rows of a CSV file (- = standard input)",
     "Adds the rows of the CSV file FILE (- reads standard input) to TABLE. The first\n"
     "row names the columns. The whole file is checked first; a bad row is reported\n"
     "with its line and column and nothing of the file is stored. QLAdmin tables\n"
     "lists the tables and their columns.\n"},
    {"dump", CmdDump, "dump DIR TABLE", "the table as CSV on standard output",
     "Writes TABLE as CSV on standard output, every column, rows in key order. What\n"
     "dump writes, load reads back into the same records.\n"},
    {"set", CmdSet, "set DIR NAME=VALUE...", "change control-record fields and engine settings",
     "Sets control-record fields (code, dateformat, security, versions, customNN.*)\n"
     "and engine settings (storage_root, location_rule, file_rule, commit,\n"
     "synchronous, group_writes, group_ms). Every assignment is checked first;\n"
     "when one is refused nothing is set. QLAdmin show lists them all.\n"},
    {"show", CmdShow, "show DIR", "the control-record fields and engine settings",
     "Lists every name that set takes, with its value, as NAME=VALUE lines.\n"},
    {"check", CmdCheck, "check DIR", "integrity check; exit code 0 only when clean",
     "Checks the dataset: the database's integrity, keys against records, versions,\n"
     "comments and activity of missing documents, users without their screen\n"
     "definition, missing stored files, stray index entries and temporary copies.\n"
     "One line per problem on standard output, a summary on standard error; exit\n"
     "code 3 when it finds a problem. Stored files that no record names (strays)\n"
     "are listed as notes, which do not count as problems: clean removes them.\n"},
    {"clean", CmdClean, "clean DIR [--dry-run] [--min-age S]", "remove the stray files check lists",
     "Removes the files of the storage tree that no profile or version record names\n"
     "(the strays that check lists as notes), one line per file. Every removal goes\n"
     "through the engine's delete, which never takes a file that a record names.\n"
     "Files changed less than S seconds ago (default 600) may be a running program's\n"
     "new copies: they are listed as kept. --dry-run lists and removes nothing.\n"},
    {"index", CmdIndex, "index DIR", "rebuild the text index",
     "Empties the text index and indexes every profile queued for indexing, then\n"
     "prints how many documents it indexed.\n"},
    {"tables", CmdTables, "tables", "the table names load and dump take",
     "Lists the tables with their columns; [column] marks a column that only load\n"
     "takes.\n"},
    {"help", CmdHelp, "help [COMMAND]", "this list, or the usage of one command",
     "Without COMMAND, the list of commands; with it, the command's usage and what\n"
     "it does. QLAdmin COMMAND --help is the same as QLAdmin help COMMAND.\n"},
};

// The match is exact and case-sensitive. The result points into the static table, so it stays
// valid for the whole run and is not to be freed; nullptr means no such command, which callers
// must test.
const CommandEntry* FindCommand(const std::string& name) {
  // Iterating by reference matters: &c has to be the address of the table's row, not of a loop
  // copy that dies on return.
  for (const CommandEntry& c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

// The caller picks the stream: stdout when help was asked for, stderr when the list accompanies a
// refusal, so that redirected output does not receive it by mistake.
void Usage(FILE* out) {
  std::fprintf(out,
               "usage: QLAdmin [--strings FILE] COMMAND ARGS...\n"
               "       QLAdmin help [COMMAND]\n\n");
  // A first pass finds the longest synopsis, so the summaries line up without a fixed width. The
  // cast to int suits both std::max, which needs equal types, and the * in the format below.
  int width = 0;
  for (const CommandEntry& c : kCommands) width = std::max(width, static_cast<int>(std::strlen(c.synopsis)));
  // The synopsis is padded on the right to width. The longest, that of create, has 48 characters,
  // so "show DIR" with 8 is followed by 40 blanks and then the two fixed ones.
  for (const CommandEntry& c : kCommands)
    std::fprintf(out, "  QLAdmin %-*s  %s\n", width, c.synopsis, c.summary);
  std::fprintf(out,
               "\nThe strings file QUILLON.CTX is looked for beside the program, in the current\n"
               "directory, then in ../share/quillon beside the program's directory; --strings\n"
               "FILE names it. Exit codes: 0 done, 1 usage error or refused input (nothing\n"
               "changed), 2 the dataset could not be created, opened or read, 3 check found\n"
               "problems. The manual page QLAdmin(1) has the details.\n");
}

void CommandHelp(const CommandEntry& c) {
  std::printf("usage: QLAdmin %s\n\n%s", c.synopsis, c.help);
}

int CmdHelp(const AdminArgs& args) {
  // A bare help is a proper request, hence stdout and kAdminOk.
  if (args.words.empty()) {
    Usage(stdout);
    return kAdminOk;
  }
  // Only a single word is looked up. Two or more also leave c null, so both mistakes share the
  // branch below, which checks the count again to choose the message.
  const CommandEntry* c = args.words.size() == 1 ? FindCommand(args.words[0]) : nullptr;
  if (c == nullptr) {
    if (args.words.size() == 1)
      std::fprintf(stderr, "QLAdmin: unknown command %s\n", args.words[0].c_str());
    else
      std::fprintf(stderr, "usage: QLAdmin help [COMMAND]\n");
    Usage(stderr);
    return kAdminRefused;
  }
  CommandHelp(*c);
  return kAdminOk;
}

}  // namespace

int main(int argc, char** argv) {
  AdminArgs args;
  args.argv0 = argv[0];
  int i = 1;
  // Takes options only up to the first word that is not one. A lone "--" fails the length test,
  // ends the loop and is then looked up as a command name.
  while (i < argc && std::strncmp(argv[i], "--", 2) == 0 && std::strlen(argv[i]) > 2) {
    // The bound keeps argv[i + 1] a real argument. The value is taken whatever it looks like, and
    // a repeated --strings replaces the earlier one.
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
  // Reached with no arguments at all, or when options such as --strings FILE are followed by no
  // command.
  if (i >= argc) {
    Usage(stderr);
    return kAdminRefused;
  }
  std::string command = argv[i++];
  // Words after the command are passed on unread, options included: in "clean DIR --dry-run" the
  // command itself receives DIR and --dry-run.
  for (; i < argc; ++i) args.words.push_back(argv[i]);
  const CommandEntry* c = FindCommand(command);
  if (c == nullptr) {
    std::fprintf(stderr, "QLAdmin: unknown command %s\n", command.c_str());
    Usage(stderr);
    return kAdminRefused;
  }
  // Tested after the lookup, so an unknown command is refused even with --help. It must be the
  // only word; "help --help" therefore explains help instead of searching for a command called
  // --help.
  if (args.words.size() == 1 && args.words[0] == "--help") {
    CommandHelp(*c);
    return kAdminOk;
  }
  // The command's return value becomes the exit code of the program.
  return c->run(args);
}
