// The floor of a read-only walk over every profile, as `QLFixLF 1-` makes one
// when no path changes: one read transaction, every record read in number
// order (and looked at: its Location's first byte is summed, so that no
// read can be left out).
//   walk_floor DATASET_DB
#include <cstring>

#include "bench/floor_common.h"
#include "qlwin/layout/profile.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: walk_floor DATASET_DB\n");
    return 1;
  }
  namespace lp = layout::profile;
  sqlite3* db = FloorOpen(argv[1]);
  sqlite3_stmt* walk = FloorPrepare(db, "SELECT id, rec FROM profiles ORDER BY id");
  FloorExec(db, "BEGIN");
  long count = 0;
  unsigned sum = 0;
  unsigned char rec[lp::kSize];
  while (sqlite3_step(walk) == SQLITE_ROW) {
    if (sqlite3_column_bytes(walk, 1) != lp::kSize) return 3;
    std::memcpy(rec, sqlite3_column_blob(walk, 1), sizeof rec);
    sum += rec[lp::kLocation.offset];
    ++count;
  }
  sqlite3_reset(walk);
  FloorExec(db, "COMMIT");
  sqlite3_finalize(walk);
  sqlite3_close(db);
  std::printf("%ld profiles read (%u)\n", count, sum);
  return 0;
}
