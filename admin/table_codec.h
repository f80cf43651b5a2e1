// One table of the dataset in its CSV form. Every table QLAdmin knows is a
// TableCodec: it names its columns, writes all its records as rows (dump),
// and loads a file. `QLAdmin load` streams: inside one batch, BeginLoad,
// then LoadOne for every row in file order (each checked, encoded and
// written), then EndLoad; a bad row, reported with its line and column,
// rolls the batch back, so it loads nothing of the file. A table that does
// not stream gathers its rows and loads them in two steps at EndLoad:
// Prepare checks every row and gathers what is to be written without
// touching the dataset; Store writes it.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "admin/admin_dataset.h"
#include "admin/csv.h"
#include "qlwin/layout/coding.h"

// The rows of a CSV file after its header: cells[i] belongs to column i of
// the codec's Columns() (or LoadOnlyColumns() after them); absent columns
// are empty.
struct LoadRow {
  int line = 0;
  std::vector<std::string> cells;
};

// What a load file's header gave: place[i] is the codec column (Columns(),
// then LoadOnlyColumns()) that field i of each row fills; header[i] its name.
struct LoadLayout {
  std::vector<size_t> place;
  std::vector<std::string> header;
};

class LoadInput;

class TableCodec {
 public:
  virtual ~TableCodec() = default;
  virtual const char* Name() const = 0;
  // The header a dump writes, in order.
  virtual std::vector<std::string> Columns() const = 0;
  // Columns a file may carry that a dump does not write (profiles: source).
  virtual std::vector<std::string> LoadOnlyColumns() const { return {}; }
  // Columns a file must have (the key).
  virtual std::vector<std::string> RequiredColumns() const = 0;
  // Writes every record, one row each, in key order (header excluded).
  virtual int Dump(const AdminContext& ctx, std::ostream& out, std::string* error) = 0;
  // Checks all rows; on a refusal *error is "line L, column C: ..." and
  // nothing has been written.
  virtual int Prepare(const AdminContext& ctx, const std::vector<LoadRow>& rows,
                      std::string* error) = 0;
  // Writes what Prepare gathered. *stored counts the records written.
  virtual int Store(const AdminContext& ctx, long* stored, std::string* error) = 0;
  // After a failed Store (or load) whose records were rolled back: removes
  // the files it copied into storage.
  virtual void RemoveCopiedFiles() {}

  // The streaming load, inside the load's batch (see above). The file may
  // be scanned again (LoadInput::ScanColumn). LoadOne may take the row's
  // cells. *stored counts the records written. 0, or 200 with *error.
  virtual int BeginLoad(const AdminContext& ctx, const LoadLayout& layout, const LoadInput& input,
                        std::string* error);
  virtual int LoadOne(const AdminContext& ctx, LoadRow* row, long* stored, std::string* error);
  virtual int EndLoad(const AdminContext& ctx, long* stored, std::string* error);

 private:
  std::vector<LoadRow> gathered_;  // the rows of a table that does not stream
};

// Reads a load file: a header row naming columns of the codec, then the rows,
// their cells placed in the codec's column order. 0, or 200 with *error
// naming the line (and the column or field) that is wrong.
int ReadLoadFile(std::istream& in, const TableCodec& codec, std::vector<LoadRow>* rows,
                 std::string* error);

// All tables, in the order a dataset is best loaded.
const std::vector<std::string>& TableNames();
// A fresh codec for table `name`, or nullptr when there is none.
std::unique_ptr<TableCodec> MakeTableCodec(const std::string& name);

// "line L, column C: the value 'V' WHY" (the value left out when empty).
std::string CellError(int line, const std::string& column, const std::string& value,
                      const std::string& why);

// ---- columns of fixed records -------------------------------------------

// One column of a fixed record: how its text is read into the record and
// written from it. Columns load in the codec's order, so a column may look
// at fields that an earlier column set (custom lookups: the field number).
struct Column {
  std::string name;
  std::function<bool(const AdminContext&, const std::string&, unsigned char*, std::string*)> load;
  std::function<std::string(const AdminContext&, const unsigned char*)> dump;
};

// Text as given (to internal), refused when too long.
Column TextColumn(const std::string& name, layout::Field f);
// A code: like text, then normalised (upper case, no trailing blanks).
Column CodeColumn(const std::string& name, layout::Field f);
// One character (a letter field) or empty.
Column LetterColumn(const std::string& name, layout::Field f);
// Unsigned number of the field's width (1, 2 or 4 bytes); empty = 0 unless
// `required`.
Column NumberColumn(const std::string& name, layout::Field f, bool required = false);
// PackedDate in the dataset's DateFormat.
Column DateColumn(const std::string& name, layout::Field f);
// Stored form of custom field n (text, number or date by its kind).
bool LoadCustomValue(const AdminContext& ctx, int n, const std::string& text, char* target,
                     std::string* why);
std::string DumpCustomValue(const AdminContext& ctx, int n, const char* stored);

// A codec for a table of fixed records whose CSV row is one record.
struct RecordTableDef {
  RecordTableDef(const char* name_, int table_, int size_, int key_,
                  std::vector<layout::Field> keyFields_, std::vector<Column> columns_,
                  size_t requiredColumns_ = 1)
      : name(name_), table(table_), size(size_), key(key_), keyFields(std::move(keyFields_)),
        columns(std::move(columns_)), requiredColumns(requiredColumns_) {}
  const char* name;
  int table;
  int size;
  int key;                           // the unique key dumps walk and loads replace by
  std::vector<layout::Field> keyFields;  // the bytes of that key
  std::vector<Column> columns;
  size_t requiredColumns = 1;        // the first N columns must be present
  // Fills what a loaded row leaves empty (users: screen DEFAULT).
  std::function<void(const AdminContext&, unsigned char*)> defaults;
  // Records whose key may repeat (activity): every row is added, none
  // replaces another.
  bool appendOnly = false;
};

class RecordTableCodec : public TableCodec {
 public:
  explicit RecordTableCodec(RecordTableDef def) : def_(std::move(def)) {}
  const char* Name() const override { return def_.name; }
  std::vector<std::string> Columns() const override;
  std::vector<std::string> RequiredColumns() const override;
  int Dump(const AdminContext& ctx, std::ostream& out, std::string* error) override;
  int Prepare(const AdminContext& ctx, const std::vector<LoadRow>& rows,
              std::string* error) override;
  int Store(const AdminContext& ctx, long* stored, std::string* error) override;

 protected:
  std::string KeyBytes(const unsigned char* rec) const;
  RecordTableDef def_;
  std::vector<std::vector<unsigned char>> records_;
};

// Walks table `table` in the order of `key` from its first record:
// visit(record) for each; a nonzero visit result stops the walk and is
// returned. 0 at the end, or the engine's code when a read failed.
int WalkTable(int table, int key, int size, const std::function<int(const unsigned char*)>& visit);
