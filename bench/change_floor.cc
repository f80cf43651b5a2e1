// The floor of a change run: what `QLChgPro /nc /log=LOG /chg=FIELD,*,VALUE 1-`
// must write to SQLite when the field is a code field the path rules do not
// use, and nothing more. For every profile, in number order: read it,
// rewrite the field (compare-and-write: only over the record as read, as a
// safe update must), add one activity record ("Profile changed", the user,
// the time), write one success-log line; commit every 1000 profiles.
//   change_floor DATASET_DB LOG VALUE [USER]
// The field is the author (bytes 6-14 of the record).
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bench/floor_common.h"
#include "qlwin/layout/activity.h"
#include "qlwin/layout/profile.h"

namespace {

namespace lp = layout::profile;
namespace la = layout::activity;

void PutBigEndian(unsigned char* out, uint32_t v) {
  out[0] = static_cast<unsigned char>(v >> 24);
  out[1] = static_cast<unsigned char>(v >> 16);
  out[2] = static_cast<unsigned char>(v >> 8);
  out[3] = static_cast<unsigned char>(v);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: change_floor DATASET_DB LOG VALUE [USER]\n");
    return 1;
  }
  const char* value = argv[3];
  const char* user = argc > 4 ? argv[4] : "";
  sqlite3* db = FloorOpen(argv[1]);
  std::FILE* log = std::fopen(argv[2], "w");
  if (log == nullptr) return 2;
  sqlite3_stmt* batch =
      FloorPrepare(db, "SELECT id, rec FROM profiles WHERE id > ?1 ORDER BY id LIMIT 1000");
  sqlite3_stmt* update = FloorPrepare(db, "UPDATE profiles SET rec = ?1 WHERE id = ?2 AND rec = ?3");
  sqlite3_stmt* activity = FloorPrepare(db, "INSERT INTO activity(rec, k1) VALUES (?1, ?2)");
  struct Row {
    int64_t id;
    unsigned char rec[lp::kSize];
  };
  std::vector<Row> rows;
  int64_t last = 0;
  long changed = 0;
  for (;;) {
    FloorExec(db, "BEGIN IMMEDIATE");
    rows.clear();
    sqlite3_bind_int64(batch, 1, last);
    while (sqlite3_step(batch) == SQLITE_ROW) {
      if (sqlite3_column_bytes(batch, 1) != lp::kSize) return 3;
      Row& r = rows.emplace_back();
      r.id = sqlite3_column_int64(batch, 0);
      std::memcpy(r.rec, sqlite3_column_blob(batch, 1), lp::kSize);
    }
    sqlite3_reset(batch);
    if (rows.empty()) {
      FloorExec(db, "COMMIT");
      break;
    }
    for (const Row& r : rows) {
      unsigned char rec[lp::kSize];
      std::memcpy(rec, r.rec, sizeof rec);
      char was[lp::kAuthor.width + 1] = {};
      std::memcpy(was, rec + lp::kAuthor.offset, lp::kAuthor.width);
      layout::PutText(rec, lp::kAuthor, value);
      sqlite3_bind_blob(update, 1, rec, lp::kSize, SQLITE_STATIC);
      sqlite3_bind_int64(update, 2, r.id);
      sqlite3_bind_blob(update, 3, r.rec, lp::kSize, SQLITE_STATIC);
      FloorStep(db, update);
      if (sqlite3_changes(db) != 1) return 3;

      unsigned char act[la::kSize] = {};
      uint32_t doc = static_cast<uint32_t>(r.id), now = static_cast<uint32_t>(std::time(nullptr));
      layout::PutU32(act, la::kDocNumber, doc);
      layout::PutU32(act, la::kTime, now);
      layout::PutText(act, la::kUser, user);
      layout::PutText(act, la::kText, "Profile changed");
      layout::PutU16(act, la::kVersion, layout::GetU16(rec, lp::kVersionNumber));
      unsigned char key[8];
      PutBigEndian(key, doc);
      PutBigEndian(key + 4, now);
      sqlite3_bind_blob(activity, 1, act, la::kSize, SQLITE_STATIC);
      sqlite3_bind_blob(activity, 2, key, sizeof key, SQLITE_STATIC);
      FloorStep(db, activity);

      std::fprintf(log, "Doc: %ld Field: %s  Changed from: %s to %s\n", static_cast<long>(r.id),
                   "author", was, value);
      ++changed;
    }
    last = rows.back().id;
    FloorExec(db, "COMMIT");
    std::fflush(log);
  }
  std::fclose(log);
  sqlite3_finalize(batch);
  sqlite3_finalize(update);
  sqlite3_finalize(activity);
  sqlite3_close(db);
  std::printf("%ld profiles changed\n", changed);
  return 0;
}
