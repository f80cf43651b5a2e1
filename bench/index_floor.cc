// The floor of indexing every profile: the same texts that the engine puts
// into the text index (name, author, type, application and the sixteen
// custom fields, as UTF-8), written with a raw FTS5 delete + insert per
// profile into the dataset's own index table, in 1000-row transactions. The
// profiles are read in number order with one statement.
//   index_floor DATASET_DB
#include <string>
#include <vector>

#include "bench/floor_common.h"
#include "lib/charset/cp1252.h"
#include "qlwin/layout/profile.h"

namespace {

namespace lp = layout::profile;

std::string Text(const unsigned char* rec, layout::Field f) {
  const char* p = reinterpret_cast<const char*>(rec + f.offset);
  size_t n = 0;
  while (n < f.width && p[n] != 0) ++n;
  return Cp1252ToUtf8(std::string_view(p, n), kReplacementCharacter);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: index_floor DATASET_DB\n");
    return 1;
  }
  sqlite3* db = FloorOpen(argv[1]);
  sqlite3_stmt* batch =
      FloorPrepare(db, "SELECT id, rec FROM profiles WHERE id > ?1 ORDER BY id LIMIT 1000");
  sqlite3_stmt* del = FloorPrepare(db, "DELETE FROM doc_text WHERE rowid = ?1");
  std::string sql = "INSERT INTO doc_text(rowid, name, author, type, application";
  for (int n = 1; n <= 16; ++n) sql += (n < 10 ? ", custom0" : ", custom") + std::to_string(n);
  sql += ") VALUES (?1";
  for (int n = 2; n <= 21; ++n) sql += ", ?" + std::to_string(n);
  sql += ")";
  sqlite3_stmt* ins = FloorPrepare(db, sql.c_str());
  std::vector<std::pair<int64_t, std::vector<unsigned char>>> rows;
  int64_t last = 0;
  long indexed = 0;
  for (;;) {
    FloorExec(db, "BEGIN IMMEDIATE");
    rows.clear();
    sqlite3_bind_int64(batch, 1, last);
    while (sqlite3_step(batch) == SQLITE_ROW) {
      const unsigned char* rec = static_cast<const unsigned char*>(sqlite3_column_blob(batch, 1));
      rows.emplace_back(sqlite3_column_int64(batch, 0),
                        std::vector<unsigned char>(rec, rec + lp::kSize));
    }
    sqlite3_reset(batch);
    if (rows.empty()) {
      FloorExec(db, "COMMIT");
      break;
    }
    for (const auto& [id, rec] : rows) {
      std::string texts[20] = {Text(rec.data(), lp::kName), Text(rec.data(), lp::kAuthor),
                               Text(rec.data(), lp::kType), Text(rec.data(), lp::kApplication)};
      for (int n = 1; n <= 16; ++n) texts[3 + n] = Text(rec.data(), lp::Custom(n));
      sqlite3_bind_int64(del, 1, id);
      FloorStep(db, del);
      sqlite3_bind_int64(ins, 1, id);
      for (int i = 0; i < 20; ++i)
        sqlite3_bind_text(ins, i + 2, texts[i].data(), static_cast<int>(texts[i].size()),
                          SQLITE_STATIC);
      FloorStep(db, ins);
      ++indexed;
    }
    last = rows.back().first;
    FloorExec(db, "COMMIT");
  }
  sqlite3_finalize(batch);
  sqlite3_finalize(del);
  sqlite3_finalize(ins);
  sqlite3_close(db);
  std::printf("%ld profiles indexed\n", indexed);
  return 0;
}
