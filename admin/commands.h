// The commands of QLAdmin, one file each. Each takes the words after the
// command name and returns the program's exit code:
//   0 done (check: the dataset is clean), 1 usage error or refused input,
//   2 the dataset could not be opened or created, 3 check found problems.
#pragma once

#include <string>
#include <vector>

constexpr int kAdminOk = 0, kAdminRefused = 1, kAdminNoDataset = 2, kAdminProblems = 3;

struct AdminArgs {
  const char* argv0 = nullptr;
  std::string strings;             // --strings FILE, else found beside the program
  std::vector<std::string> words;  // the words after the command
};

int CmdCreate(const AdminArgs& args);
int CmdLoad(const AdminArgs& args);
int CmdDump(const AdminArgs& args);
int CmdSet(const AdminArgs& args);
int CmdShow(const AdminArgs& args);
int CmdCheck(const AdminArgs& args);
int CmdClean(const AdminArgs& args);
int CmdIndex(const AdminArgs& args);
int CmdTables(const AdminArgs& args);

// Opens the dataset for a command (the strings file found first); on
// failure the message is out and the result is kAdminNoDataset.
struct AdminContext;
int OpenForCommand(const AdminArgs& args, const std::string& dir, AdminContext* ctx);
