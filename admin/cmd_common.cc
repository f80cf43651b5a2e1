/*
 * Finds the strings file before it opens the dataset, since the open needs its path, and turns
 * either failure into kAdminNoDataset, so a caller can return any nonzero result as its exit code.
 */
#include <cstdio>

#include "admin/admin_dataset.h"
#include "admin/commands.h"

int OpenForCommand(const AdminArgs& args, const std::string& dir, AdminContext* ctx) {
  std::string strings = FindAdminStrings(args.argv0, args.strings);
  if (strings.empty()) {
    std::fprintf(stderr, "QLAdmin: cannot find the strings file %s\n",
                 args.strings.empty() ? "QUILLON.CTX (beside the program, here or in ../share/quillon; --strings FILE)"
                                      : args.strings.c_str());
    return kAdminNoDataset;
  }
  return OpenAdminDataset(dir, strings, ctx) == 0 ? kAdminOk : kAdminNoDataset;
}
