// Dataset creation, integrity check and counts (qlwin/qlwin_admin.h).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "qlwin/qlwin.h"
#include "qlwin/qlwin_admin.h"
#include "qlwin/engine.h"
#include "qlwin/fault.h"
#include "qlwin/store.h"
#include "qlwin/tables.h"

namespace {

bool IsDir(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The common part of both creations: the directory and its storage root,
// then the back end's tables (conninfo null: SQLite).
int CreateDataset(const char* dir, const void* control, const char* conninfo) {
  // Refused before anything else: d.back() below needs at least one character.
  if (dir == nullptr || *dir == '\0') return StoreFail(kEngInvalidParam);
  std::string native = NativePath(dir);
  std::string d(native);
  if (d.back() != '/') d += '/';
  // Tested before either mkdir, so a directory that already holds a dataset of either kind is left
  // as it was.
  if (DatasetKind(d) != StoreKind::kNone)
    return StoreFail(kEngOwnText, "A dataset exists already in " + native + ".");
  // A directory that is already there is accepted, so a call repeated after "storage" could not be
  // made gets past this step.
  if (!IsDir(native) && ::mkdir(native.c_str(), 0777) != 0)
    return StoreFail(kEngOwnText, "Cannot create " + native + ": " + std::strerror(errno));
  if (!IsDir(d + "storage") && ::mkdir((d + "storage").c_str(), 0777) != 0)
    return StoreFail(kEngOwnText,
                     "Cannot create " + d + "storage: " + std::string(std::strerror(errno)));
  unsigned char zero[kControlSize] = {};
  // A null control record becomes kControlSize zero bytes. The array is declared outside the if
  // because the creation call below still reads it.
  if (control == nullptr) control = zero;
  return conninfo == nullptr ? CreateSqliteDataset(d, control)
                             : CreatePgDataset(d, control, conninfo);
}

// Checks every key column of every row of t against its record, a page of
// rows at a time (memory does not grow with the table). 0 or -1.
int CheckKeys(const TableDef& t, const std::function<void(const std::string&)>& say) {
  // Result columns: 0 is id, 1 is rec, and key columns start at 2. A rowid key adds none, as id
  // itself holds it.
  std::string cols = "id, rec";
  for (int k = 0; k < t.key_count; ++k)
    if (!t.keys[k].rowid) cols += std::string(", ") + t.keys[k].column;
  // Each page starts after the last id seen, not at an offset. With 1200 rows the pages hold 500,
  // 500, 200 and 0 rows, and the empty one ends the loop.
  const std::string sql =
      "SELECT " + cols + " FROM " + t.name + " WHERE id > ?1 ORDER BY id LIMIT 500";
  int64_t after = INT64_MIN;
  for (;;) {
    Sql q(sql);
    q.BindInt(1, after);
    int rows = 0, rc;
    while ((rc = q.Step("check")) == kStoreRow) {
      ++rows;
      int64_t id = q.Int(0);
      // Moved on before the size test: its continue would otherwise leave after behind, and a page
      // of nothing but wrong-sized records would be read again without end.
      after = id;
      std::string where = std::string(t.name) + " row " + std::to_string(id);
      std::string_view rec = q.Bytes(1);
      // EncodeKey takes its fields from a record of t.size bytes, so a record of another size is
      // reported once and its keys are not compared.
      if (rec.size() != static_cast<size_t>(t.size)) {
        say(where + ": record of " + std::to_string(rec.size()) + " bytes, expected " +
            std::to_string(t.size));
        continue;
      }
      // Steps only past keys that have a column. For keys rowid, integer, text, the integer is
      // read from column 2 and the text from 3.
      int col = 2;
      for (int k = 0; k < t.key_count; ++k) {
        const KeyDef& kd = t.keys[k];
        std::string want = EncodeKey(kd, rec.data());
        bool same;
        if (kd.rowid) {
          same = KeyInteger(want) == id;
        } else if (kd.integer) {
          same = q.Int(col) == KeyInteger(want);
          ++col;
        } else {
          same = q.Bytes(col) == want;
          ++col;
        }
        if (!same)
          say(where + (kd.internal ? std::string(": its file-name column")
                                   : ": key " + std::to_string(kd.number)) +
              " does not match its record");
      }
    }
    // The inner loop also ends on an error, which must not pass for the end of the table.
    if (rc < 0) return -1;
    if (rows == 0) return 0;
  }
}

}  // namespace

int EngCreateDataset(const char* dir, const void* control) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngCreateDataset", &frc)) return frc;
  return CreateDataset(dir, control, nullptr);
}

int EngCreateServerDataset(const char* dir, const void* control, const char* conninfo) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngCreateDataset", &frc)) return frc;
  // CreateDataset takes a null conninfo to mean SQLite, so without this test a server call would
  // make an SQLite dataset.
  if (conninfo == nullptr) return StoreFail(kEngInvalidParam);
  return CreateDataset(dir, control, conninfo);
}

// Returns the number of problems found, 0 for none, or -1 when the check itself could not be
// finished; problems reported before a failure have already reached the caller.
int EngCheckDataset(void (*report)(void* ctx, const char* text), void* ctx) {
  ApiCall call;
  if (RequireOpen() != 0) return -1;
  if (EngCommit() != 0) return -1;
  int problems = 0;
  // Both the back end's check and CheckKeys report through this, so the count covers both, even
  // with a null report. The text passed on lasts only for the duration of the callback.
  auto say = [&](const std::string& text) {
    ++problems;
    if (report != nullptr) report(ctx, text.c_str());
  };
  if (TheStore()->CheckDatabase(say) != 0) return -1;
  int count;
  const TableDef* tables = AllTables(&count);
  for (int i = 0; i < count; ++i)
    if (CheckKeys(tables[i], say) != 0) return -1;
  return problems;
}

long EngCountRecords(int table) {
  ApiCall call;
  if (RequireOpen() != 0) return -1;
  const TableDef* t = FindTable(table);
  if (t == nullptr) return StoreFail(kEngInvalidParam);
  if (table == kTabActivity && FlushActivity() != 0) return -1;  // count the held ones too
  // A table name cannot be a bound parameter; it comes from the table definition, not from the
  // caller.
  Sql s(std::string("SELECT count(*) FROM ") + t->name);
  int rc = s.Step("count");
  if (rc < 0) return -1;
  return rc == kStoreRow ? static_cast<long>(s.Int(0)) : 0;
}
