/*
 * Writes one table to standard output as CSV, the header row first and then the rows from the
 * table's codec, while messages go to standard error.
 */
#include <cstdio>
#include <iostream>

#include "admin/commands.h"
#include "admin/table_codec.h"

int CmdDump(const AdminArgs& args) {
  if (args.words.size() != 2) {
    std::fprintf(stderr, "usage: QLAdmin dump DIR TABLE\n");
    return kAdminRefused;
  }
  std::unique_ptr<TableCodec> codec = MakeTableCodec(args.words[1]);
  if (!codec) {
    std::fprintf(stderr, "QLAdmin: unknown table %s (QLAdmin tables lists them)\n",
                 args.words[1].c_str());
    return kAdminRefused;
  }
  AdminContext ctx;
  if (int rc = OpenForCommand(args, args.words[0], &ctx)) return rc;
  // The header is out before Dump runs, so a failed dump can leave partial output.
  WriteCsvRow(std::cout, codec->Columns());
  std::string error;
  int rc = codec->Dump(ctx, std::cout, &error);
  std::cout.flush();
  CloseAdminDataset();
  if (rc != 0) {
    std::fprintf(stderr, "QLAdmin: %s\n", error.c_str());
    return kAdminNoDataset;
  }
  return kAdminOk;
}
