// Our side of the indexing benchmark: opens a dataset and indexes every
// profile with EngIndexText, in number order, with the engine's write
// groups, as a program indexing documents does.
//   index_run DATASET_DIR
#include <cstdio>
#include <vector>

#include "qlwin/layout/profile.h"
#include "qlwin/qlwin.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: index_run DATASET_DIR\n");
    return 1;
  }
  if (EngOpenDataset(argv[1], nullptr, nullptr, nullptr) != 0) {
    std::fprintf(stderr, "cannot open %s (%d)\n", argv[1], EngGetLastError());
    return 2;
  }
  // The numbers first (a write resets a walk's statement).
  std::vector<uint32_t> docs;
  unsigned char rec[layout::profile::kSize] = {};
  for (int rc = EngGetEqual(kTabProfile, 1, rec) == 0 ? 0 : EngGetGreater(kTabProfile, rec); rc == 0;
       rc = EngGetNext(kTabProfile, 1, rec))
    docs.push_back(layout::GetU32(rec, layout::profile::kDocNumber));
  for (uint32_t doc : docs) {
    if (EngIndexText(1, doc) != 0) {
      std::fprintf(stderr, "indexing %u failed (%d)\n", doc, EngGetLastError());
      return 3;
    }
  }
  if (EngCloseDataset() != 0) return 4;
  std::printf("%zu profiles indexed\n", docs.size());
  return 0;
}
