// Tables whose CSV row is one fixed record: the generic dump, check and
// store. A loaded row whose key exists already replaces that record.
#include <cstring>
#include <set>

#include "admin/table_codec.h"
#include "qlwin/qlwin.h"
#include "qlwin/qlwin_admin.h"

int WalkTable(int table, int key, int size,
              const std::function<int(const unsigned char*)>& visit) {
  std::vector<unsigned char> rec(size, 0);
  // The walk starts at a zeroed record: one with exactly that key is taken first if it exists,
  // otherwise the next greater one.
  int rc = EngGetEqual(table, key, rec.data());
  if (rc != 0) rc = EngGetGreater(table, rec.data());
  while (rc == 0) {
    int stop = visit(rec.data());
    if (stop != 0) return stop;
    rc = EngGetNext(table, key, rec.data());
  }
  // The loop ends on a failed read as well as at the last record; only the engine's last error
  // tells them apart.
  if (EngGetLastError() == kEngNoNext) return 0;
  return rc;
}

std::vector<std::string> RecordTableCodec::Columns() const {
  std::vector<std::string> names;
  for (const Column& c : def_.columns) names.push_back(c.name);
  return names;
}

std::vector<std::string> RecordTableCodec::RequiredColumns() const {
  std::vector<std::string> names;
  for (size_t i = 0; i < def_.requiredColumns && i < def_.columns.size(); ++i)
    names.push_back(def_.columns[i].name);
  return names;
}

// Joins the raw key bytes in keyFields order. The widths are fixed, so two different keys cannot
// join to the same string and no separator is needed.
std::string RecordTableCodec::KeyBytes(const unsigned char* rec) const {
  std::string key;
  for (const layout::Field& f : def_.keyFields)
    key.append(reinterpret_cast<const char*>(rec) + f.offset, f.width);
  return key;
}

int RecordTableCodec::Dump(const AdminContext& ctx, std::ostream& out, std::string* error) {
  // This visitor always returns 0, so a nonzero result of the walk is an engine failure.
  int rc = WalkTable(def_.table, def_.key, def_.size, [&](const unsigned char* rec) {
    std::vector<std::string> row;
    for (const Column& c : def_.columns) row.push_back(c.dump(ctx, rec));
    WriteCsvRow(out, row);
    return 0;
  });
  if (rc != 0) *error = "reading table " + std::string(def_.name) + ": " + EngineErrorText(rc);
  return rc == 0 ? 0 : 200;
}

int RecordTableCodec::Prepare(const AdminContext& ctx, const std::vector<LoadRow>& rows,
                              std::string* error) {
  // Starting empty and adding one record per row keeps records_[i] matched to rows[i], which
  // VersionsCodec::Prepare relies on.
  records_.clear();
  std::set<std::string> seen;
  for (const LoadRow& row : rows) {
    std::vector<unsigned char> rec(def_.size, 0);
    for (size_t i = 0; i < def_.columns.size(); ++i) {
      const Column& c = def_.columns[i];
      std::string why;
      if (!c.load(ctx, row.cells[i], rec.data(), &why)) {
        *error = CellError(row.line, c.name, row.cells[i], why);
        return 200;
      }
    }
    // Defaults go in before the key is taken, so a key field they fill counts in the duplicate
    // test.
    if (def_.defaults) def_.defaults(ctx, rec.data());
    // Keys are compared as encoded, so two spellings that load to the same bytes are a repeat.
    if (!def_.appendOnly && !seen.insert(KeyBytes(rec.data())).second) {
      *error = CellError(row.line, def_.columns[0].name, row.cells[0],
                         "repeats the key of an earlier row");
      return 200;
    }
    records_.push_back(std::move(rec));
  }
  return 0;
}

int RecordTableCodec::Store(const AdminContext&, long* stored, std::string* error) {
  for (const std::vector<unsigned char>& rec : records_) {
    // The lookup reads the found record into its buffer, so it works on a copy; using rec itself
    // would overwrite the new values with the stored ones.
    std::vector<unsigned char> old(rec);
    int rc;
    if (!def_.appendOnly && EngGetEqual(def_.table, def_.key, old.data()) == 0)
      rc = EngRawUpdate(def_.table, rec.data());
    else
      rc = EngRawInsert(def_.table, rec.data());
    if (rc != 0) {
      *error = "writing a record of table " + std::string(def_.name) + ": " +
               EngineErrorText(rc);
      return 200;
    }
    // Counted after each write, so on failure *stored has grown by the records written before the
    // bad one.
    ++*stored;
  }
  return 0;
}
