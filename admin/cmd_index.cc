// QLAdmin index DIR: rebuilds the text index from the profiles' own record
// of the decision (IndexQueueDate).
#include <cstdio>

#include "admin/admin_dataset.h"
#include "admin/commands.h"
#include "qlwin/qlwin_admin.h"

int CmdIndex(const AdminArgs& args) {
  if (args.words.size() != 1) {
    std::fprintf(stderr, "usage: QLAdmin index DIR\n");
    return kAdminRefused;
  }
  AdminContext ctx;
  if (int rc = OpenForCommand(args, args.words[0], &ctx)) return rc;
  long indexed = 0;
  if (EngRebuildTextIndex(&indexed) != 0) {
    std::fprintf(stderr, "QLAdmin: rebuilding the text index: %s\n", EngineErrorText(-1).c_str());
    CloseAdminDataset();
    return kAdminNoDataset;
  }
  if (CloseAdminDataset() != 0) return kAdminNoDataset;
  std::printf("text index rebuilt: %ld document%s indexed\n", indexed, indexed == 1 ? "" : "s");
  return kAdminOk;
}
