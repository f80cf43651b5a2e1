// The import marks of the text files imported into the dataset
// (qlwin/qlwin_import.h): one row per file name, the numbers of the lines
// that failed, and the originals a /del run is still to remove. The three
// tables are made when the dataset is opened (ImportMarksCreateSchema), in
// portable SQL; they are small (one row per file, one per failed line or
// pending removal) and never read by anything but the import.
#include "qlwin/import_marks.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "qlwin/engine.h"
#include "qlwin/fault.h"
#include "qlwin/qlwin.h"
#include "qlwin/qlwin_import.h"
#include "qlwin/store.h"

namespace {

// File names and keys are BLOBs, so they compare byte by byte with no collation or encoding
// applied. The (file, line) keys hold one row per line of a file and also serve the "next line
// after" queries below.
constexpr const char* kSchema[] = {
    "CREATE TABLE IF NOT EXISTS import_marks (file BLOB PRIMARY KEY, size INTEGER NOT NULL, "
    "mtime INTEGER NOT NULL, lines INTEGER NOT NULL, failed INTEGER NOT NULL, "
    "prev_doc INTEGER NOT NULL, prev_key BLOB NOT NULL, complete INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS import_failures (file BLOB NOT NULL, line INTEGER NOT NULL, "
    "PRIMARY KEY (file, line))",
    "CREATE TABLE IF NOT EXISTS import_removals (file BLOB NOT NULL, line INTEGER NOT NULL, "
    "path BLOB NOT NULL, PRIMARY KEY (file, line))",
};

// The file name's length, or 0 when it is not a valid name (empty, or
// longer than kImportFileMax bytes).
size_t NameLength(const char* file) {
  // A null name counts as invalid too. The scan stops one byte past the limit, enough to tell a
  // name of exactly kImportFileMax bytes from a longer one without reading on.
  if (file == nullptr) return 0;
  size_t n = strnlen(file, kImportFileMax + 1);
  return n <= kImportFileMax ? n : 0;
}

// The mark of file held in the open group (not written yet), or null.
HeldImportMark* Held(std::string_view file) {
  // At most one entry matches, because EngSetImportMark overwrites a held mark in place. The
  // pointer leads into pending_marks and is good only until that vector grows or is swapped out.
  Engine* e = TheEngine();
  if (e == nullptr || !e->in_group) return nullptr;
  for (HeldImportMark& m : e->pending_marks)
    if (m.file == file) return &m;
  return nullptr;
}

// Inserts the row or, when the file already has one, replaces every other column, so nothing of
// the earlier mark survives.
int WriteMark(const HeldImportMark& held) {
  const ImportMark& mark = held.mark;
  Sql s("INSERT INTO import_marks (file, size, mtime, lines, failed, prev_doc, prev_key, complete) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) ON CONFLICT (file) DO UPDATE SET "
        "size = excluded.size, mtime = excluded.mtime, lines = excluded.lines, "
        "failed = excluded.failed, prev_doc = excluded.prev_doc, prev_key = excluded.prev_key, "
        "complete = excluded.complete");
  s.BindBlob(1, held.file.data(), held.file.size());
  s.BindInt(2, static_cast<int64_t>(mark.size));
  s.BindInt(3, mark.mtime);
  s.BindInt(4, static_cast<int64_t>(mark.lines));
  s.BindInt(5, static_cast<int64_t>(mark.failed));
  s.BindInt(6, mark.prevDoc);
  s.BindBlob(7, mark.prevKey, strnlen(mark.prevKey, kImportKeySize - 1));
  s.BindInt(8, mark.complete ? 1 : 0);
  // On a server it goes with the commit that follows, in one round trip.
  return s.Send("import marks");
}

}  // namespace

// Harmless to repeat at each open, since each statement skips a table that exists; stops at the
// first that fails.
int ImportMarksCreateSchema() {
  for (const char* sql : kSchema)
    if (TheStore()->ExecDdl(sql) != 0) return -1;
  return 0;
}

// The open group's held mark wins over the stored row, which stays older until the group commits.
// Without a row either, the call fails with kEngNotFound.
int EngGetImportMark(const char* file, ImportMark* out) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngGetImportMark", &frc)) return frc;
  if (RequireOpen() != 0) return -1;
  size_t n = NameLength(file);
  if (n == 0 || out == nullptr) return StoreFail(kEngInvalidParam);
  if (const HeldImportMark* held = Held(std::string_view(file, n))) {
    *out = held->mark;
    return 0;
  }
  Sql s("SELECT size, mtime, lines, failed, prev_doc, prev_key, complete FROM import_marks "
        "WHERE file = ?1");
  s.BindBlob(1, file, n);
  int r = s.Step("import marks");
  if (r < 0) return -1;
  if (r != kStoreRow) return StoreFail(kEngNotFound);
  *out = ImportMark();
  out->size = static_cast<uint64_t>(s.Int(0));
  out->mtime = s.Int(1);
  out->lines = static_cast<uint64_t>(s.Int(2));
  out->failed = static_cast<uint64_t>(s.Int(3));
  out->prevDoc = static_cast<uint32_t>(s.Int(4));
  std::string_view key = s.Bytes(5);
  // Cut to leave room for the terminator, whatever length the row holds.
  size_t k = std::min(key.size(), kImportKeySize - 1);
  if (k > 0) std::memcpy(out->prevKey, key.data(), k);
  out->prevKey[k] = '\0';
  out->complete = s.Int(6) != 0 ? 1 : 0;
  return 0;
}

// Records how far the import of file has come; failedLine is the line that just failed, or 0 for
// none. Neither failedLine nor the failed count may exceed mark->lines: with 5 lines done,
// failedLine 6 is refused. The mark itself only goes into pending_marks, while changes to
// import_failures are sent as statements within the same write.
int EngSetImportMark(const char* file, const ImportMark* mark, uint64_t failedLine) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngSetImportMark", &frc)) return frc;
  if (RequireOpen() != 0) return -1;
  size_t n = NameLength(file);
  if (n == 0 || mark == nullptr || failedLine > mark->lines || mark->failed > mark->lines)
    return StoreFail(kEngInvalidParam);
  size_t keyLength = strnlen(mark->prevKey, kImportKeySize - 1);
  // No statement at all in the common case (no failed line, not a new import).
  bool single = failedLine == 0 && mark->lines != 0;
  if ((single ? StoreWriteBeginSingle() : StoreWriteBegin()) != 0) return -1;
  int rc = 0;
  // Zero lines done means the file's import starts anew, so line numbers that failed in an earlier
  // run no longer apply.
  if (mark->lines == 0) {
    Sql d("DELETE FROM import_failures WHERE file = ?1");
    d.BindBlob(1, file, n);
    rc = d.Run("import marks");
  }
  // Held until the group commits (FlushImportMarks): the group's last
  // mark of the file is the one written.
  if (rc == 0) {
    Engine* e = TheEngine();
    HeldImportMark* held = Held(std::string_view(file, n));
    if (held == nullptr) {
      e->pending_marks.push_back(HeldImportMark{std::string(file, n), ImportMark()});
      held = &e->pending_marks.back();
    }
    held->mark = *mark;
    held->mark.complete = mark->complete ? 1 : 0;
    // Clears the whole buffer first, so bytes behind the caller's terminator are not kept.
    // keyLength is at most kImportKeySize - 1, which leaves the last byte zero.
    std::memset(held->mark.prevKey, 0, sizeof held->mark.prevKey);
    std::memcpy(held->mark.prevKey, mark->prevKey, keyLength);  // as a read would give it
  }
  if (rc == 0 && failedLine != 0) {
    // Reporting the same line twice leaves one row and is no error.
    Sql f("INSERT INTO import_failures (file, line) VALUES (?1, ?2) ON CONFLICT DO NOTHING");
    f.BindBlob(1, file, n);
    f.BindInt(2, static_cast<int64_t>(failedLine));
    rc = f.Send("import marks");
  }
  return StoreWriteEnd(rc);
}

int EngNextImportFailure(const char* file, uint64_t after, uint64_t* line) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngNextImportFailure", &frc)) return frc;
  if (RequireOpen() != 0) return -1;
  size_t n = NameLength(file);
  if (n == 0 || line == nullptr) return StoreFail(kEngInvalidParam);
  Sql s("SELECT line FROM import_failures WHERE file = ?1 AND line > ?2 ORDER BY line LIMIT 1");
  s.BindBlob(1, file, n);
  s.BindInt(2, static_cast<int64_t>(after));
  int r = s.Step("import marks");
  if (r < 0) return -1;
  if (r != kStoreRow) return StoreFail(kEngNoNext);
  *line = static_cast<uint64_t>(s.Int(0));
  return 0;
}

int EngAddImportRemoval(const char* file, uint64_t line, const char* path) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngAddImportRemoval", &frc)) return frc;
  if (RequireOpen() != 0) return -1;
  size_t n = NameLength(file), p = NameLength(path);
  if (n == 0 || p == 0 || line == 0) return StoreFail(kEngInvalidParam);
  if (StoreWriteBeginSingle() != 0) return -1;
  Sql s("INSERT INTO import_removals (file, line, path) VALUES (?1, ?2, ?3) "
        "ON CONFLICT (file, line) DO UPDATE SET path = excluded.path");
  s.BindBlob(1, file, n);
  s.BindInt(2, static_cast<int64_t>(line));
  s.BindBlob(3, path, p);
  return StoreWriteEnd(s.Run("import removals"));
}

// Walks the pending removals the way EngNextImportFailure walks the failures, handing out the path
// as well.
int EngNextImportRemoval(const char* file, uint64_t after, uint64_t* line, char* path,
                         std::size_t size) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngNextImportRemoval", &frc)) return frc;
  if (RequireOpen() != 0) return -1;
  size_t n = NameLength(file);
  if (n == 0 || line == nullptr || path == nullptr || size == 0) return StoreFail(kEngInvalidParam);
  Sql s("SELECT line, path FROM import_removals WHERE file = ?1 AND line > ?2 ORDER BY line LIMIT 1");
  s.BindBlob(1, file, n);
  s.BindInt(2, static_cast<int64_t>(after));
  int r = s.Step("import removals");
  if (r < 0) return -1;
  if (r != kStoreRow) return StoreFail(kEngNoNext);
  std::string_view stored = s.Bytes(1);
  // Checked before either output is written, so a refused call leaves line and path untouched. The
  // extra byte is the terminator: "/orig/a.txt" has 11 bytes and needs a size of 12.
  if (stored.size() + 1 > size) return StoreFail(kEngInvalidParam);
  *line = static_cast<uint64_t>(s.Int(0));
  if (!stored.empty()) std::memcpy(path, stored.data(), stored.size());
  path[stored.size()] = '\0';
  return 0;
}

// Drops all the removals of the file in one statement; those of other files stay.
int EngClearImportRemovals(const char* file) {
  ApiCall call;
  int frc;
  if (FaultCheck("EngClearImportRemovals", &frc)) return frc;
  if (RequireOpen() != 0) return -1;
  size_t n = NameLength(file);
  if (n == 0) return StoreFail(kEngInvalidParam);
  if (StoreWriteBeginSingle() != 0) return -1;
  Sql s("DELETE FROM import_removals WHERE file = ?1");
  s.BindBlob(1, file, n);
  return StoreWriteEnd(s.Run("import removals"));
}

int FlushImportMarks() {
  Engine* e = TheEngine();
  // While depth is above zero the marks stay held, and the call still reports success.
  if (e == nullptr || e->pending_marks.empty() || e->depth > 0) return 0;
  std::vector<HeldImportMark> marks;
  // Empties the engine's list before anything is written, so these marks cannot be written again
  // by a later flush, even when one of them fails here.
  marks.swap(e->pending_marks);
  int rc = 0;
  for (const HeldImportMark& m : marks)
    if ((rc = WriteMark(m)) != 0) break;
  if (rc == 0) return 0;
  // Saved first because the rollback may change the last error. If none was recorded,
  // kEngDatabaseError stands in, so the caller finds a reason along with the failure.
  int saved = EngGetLastError();
  StoreRollbackGroup();
  return StoreFail(saved != 0 ? saved : kEngDatabaseError);
}
