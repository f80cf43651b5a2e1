// Reading a load file: the header row, which names columns of the table,
// then the rows one at a time, their cells placed in the table codec's
// column order. Nothing of the file is kept but the row being read.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "admin/csv.h"
#include "admin/load_input.h"
#include "admin/table_codec.h"

class LoadFileReader {
 public:
  LoadFileReader(std::istream& in, const TableCodec& codec);

  // Reads and checks the header. 0, or 200 with *error ("line 1, ...").
  int ReadHeader(std::string* error);
  // What the header gave: which codec column each field of the file fills.
  const LoadLayout& Layout() const { return layout_; }
  // The next row into *row (its cells reused): 1, 0 at the end of the file,
  // or 200 with *error naming the line (and the column or field).
  int Next(LoadRow* row, std::string* error);

 private:
  const TableCodec& codec_;
  CsvReader reader_;
  CsvRow csv_;
  LoadLayout layout_;
  size_t known_ = 0;  // columns of the codec, load-only ones included
};

// Loads every row `reader` gives (its header read) into the table, inside
// the load's open batch: BeginLoad, LoadOne for each row, EndLoad. 0, or 200
// with *error (the batch is then the caller's to roll back).
int LoadRows(const AdminContext& ctx, TableCodec& codec, LoadFileReader& reader,
             const LoadInput& input, long* stored, std::string* error);
