/*
 * Lists each table with its columns joined by commas, those that can only be loaded in brackets,
 * as in a,b,[c]; TableNames may hold only names that MakeTableCodec knows.
 */
#include <cstdio>

#include "admin/commands.h"
#include "admin/table_codec.h"

int CmdTables(const AdminArgs& args) {
  if (!args.words.empty()) {
    std::fprintf(stderr, "usage: QLAdmin tables\n");
    return kAdminRefused;
  }
  for (const std::string& name : TableNames()) {
    std::unique_ptr<TableCodec> codec = MakeTableCodec(name);
    std::string columns;
    for (const std::string& c : codec->Columns()) columns += (columns.empty() ? "" : ",") + c;
    for (const std::string& c : codec->LoadOnlyColumns()) columns += ",[" + c + "]";
    std::printf("%-14s %s\n", name.c_str(), columns.c_str());
  }
  return kAdminOk;
}
