/*
 * Keeps the waiting set as bare ids in one table: a row's presence means the file is awaited, and
 * its deletion ends the wait.
 */
#include "qlwin/awaited_files.h"

#include "qlwin/qlwin.h"
#include "qlwin/store.h"

namespace {

int64_t Id(uint32_t doc, int version) {
  // Widened before the shift, or doc would lose its high bits; the cast keeps a negative version
  // out of them. Document 5, version 2 gives 327682.
  return (static_cast<int64_t>(doc) << 16) | static_cast<uint16_t>(version);
}

// Runs the statement with the id bound. 0, or -1 recorded.
int Run(const char* sql, uint32_t doc, int version, const char* what) {
  Sql st(sql);
  st.BindInt(1, Id(doc, version));
  return st.Run(what);
}

}  // namespace

int AwaitedFilesCreateSchema() {
  return TheStore()->ExecDdl("CREATE TABLE IF NOT EXISTS awaited_files (id INTEGER PRIMARY KEY)");
}

int AwaitFile(uint32_t doc, int version) {
  // Asking again for the same file changes nothing and succeeds.
  return Run("INSERT INTO awaited_files (id) VALUES (?1) ON CONFLICT DO NOTHING", doc, version,
             "awaited file");
}

int AwaitedFileStored(uint32_t doc, int version) {
  return Run("DELETE FROM awaited_files WHERE id = ?1", doc, version, "awaited file");
}

bool FileAwaited(uint32_t doc, int version) {
  Sql st("SELECT 1 FROM awaited_files WHERE id = ?1");
  st.BindInt(1, Id(doc, version));
  return st.Step("awaited file") == kStoreRow;
}
