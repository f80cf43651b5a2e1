// QLAdmin load DIR TABLE FILE: the header is checked first; then, in one
// batch, every row is checked and written in turn, so that memory does not
// grow with the file and a refused row (or a failure of the engine) rolls
// the batch back: nothing of the file is loaded.
#include <cstdio>

#include "admin/commands.h"
#include "admin/load_batch.h"
#include "admin/load_file.h"
#include "admin/load_input.h"
#include "admin/table_codec.h"

int CmdLoad(const AdminArgs& args) {
  if (args.words.size() != 3) {
    std::fprintf(stderr, "usage: QLAdmin load DIR TABLE FILE\n");
    return kAdminRefused;
  }
  const std::string& dir = args.words[0];
  const std::string& table = args.words[1];
  const std::string& file = args.words[2];
  std::unique_ptr<TableCodec> codec = MakeTableCodec(table);
  if (!codec) {
    std::fprintf(stderr, "QLAdmin: unknown table %s (QLAdmin tables lists them)\n", table.c_str());
    return kAdminRefused;
  }
  std::string error;
  LoadInput input;
  if (input.Open(file, &error) != 0) {
    std::fprintf(stderr, "QLAdmin: %s\n", error.c_str());
    return kAdminRefused;
  }
  LoadFileReader reader(input.Stream(), *codec);
  if (reader.ReadHeader(&error) != 0) {
    std::fprintf(stderr, "QLAdmin: %s: %s; nothing loaded\n", file.c_str(), error.c_str());
    return kAdminRefused;
  }
  AdminContext ctx;
  if (int rc = OpenForCommand(args, dir, &ctx)) return rc;
  long stored = 0;
  LoadBatch batch;
  if (batch.Begin(&error) != 0 || LoadRows(ctx, *codec, reader, input, &stored, &error) != 0) {
    bool undone = batch.Abandon();
    if (undone) codec->RemoveCopiedFiles();
    std::fprintf(stderr, "QLAdmin: %s: %s; %s\n", file.c_str(), error.c_str(),
                 undone ? "nothing loaded" : "the load stopped part-way");
    CloseAdminDataset();
    return kAdminRefused;
  }
  if (batch.Commit(&error) != 0) {
    codec->RemoveCopiedFiles();
    std::fprintf(stderr, "QLAdmin: %s: %s; nothing loaded\n", file.c_str(), error.c_str());
    CloseAdminDataset();
    return kAdminRefused;
  }
  if (CloseAdminDataset() != 0) return kAdminNoDataset;
  std::printf("%s: %ld record%s loaded into %s\n", file.c_str(), stored, stored == 1 ? "" : "s",
              table.c_str());
  return kAdminOk;
}
