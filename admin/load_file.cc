/*
 * Turns CSV rows into rows laid out in the codec's column order. ReadHeader must run first: it
 * fills layout_, which Next uses to place cells and LoadRows hands to the codec. ReadLoadFile
 * gathers all rows in memory, while LoadRows passes them to the codec one at a time.
 */
#include "admin/load_file.h"

#include <map>
#include <utility>

LoadFileReader::LoadFileReader(std::istream& in, const TableCodec& codec)
    : codec_(codec), reader_(in) {}

int LoadFileReader::ReadHeader(std::string* error) {
  std::vector<std::string> known = codec_.Columns();
  // Load-only columns are numbered after the codec's own, and a name's position in known is its
  // cell index in every LoadRow.
  for (const std::string& c : codec_.LoadOnlyColumns()) known.push_back(c);
  known_ = known.size();
  int rc = reader_.Next(&csv_, error);
  if (rc < 0) return 200;
  if (rc == 0) {
    *error = "line 1: the file is empty (a header row of column names comes first)";
    return 200;
  }
  std::map<std::string, size_t> index;
  for (size_t i = 0; i < known.size(); ++i) index[known[i]] = i;
  std::vector<bool> present(known.size(), false);
  for (const std::string& name : csv_.fields) {
    auto it = index.find(name);
    if (it == index.end()) {
      std::string list;
      for (const std::string& k : known) list += (list.empty() ? "" : ",") + k;
      *error = "line 1, column " + name + ": not a column of table " + codec_.Name() +
               " (columns: " + list + ")";
      return 200;
    }
    if (present[it->second]) {
      *error = "line 1, column " + name + ": named twice";
      return 200;
    }
    present[it->second] = true;
    // With codec columns A, B, C, a header of C,A gives place {2, 0}; Next then leaves cell 1
    // empty.
    layout_.place.push_back(it->second);
  }
  for (const std::string& name : codec_.RequiredColumns()) {
    if (!present[index[name]]) {
      *error = "line 1, column " + name + ": required column missing";
      return 200;
    }
  }
  layout_.header = csv_.fields;
  return 0;
}

int LoadFileReader::Next(LoadRow* row, std::string* error) {
  int rc;
  while ((rc = reader_.Next(&csv_, error)) == 1) {
    // A line holding just a pair of quotes reads the same way and is skipped too.
    if (csv_.fields.size() == 1 && csv_.fields[0].empty()) continue;  // an empty line
    if (csv_.fields.size() != layout_.place.size()) {
      *error = "line " + std::to_string(csv_.line) + ": " + std::to_string(csv_.fields.size()) +
               " fields, but the header names " + std::to_string(layout_.place.size()) +
               " columns";
      return 200;
    }
    row->line = csv_.line;
    // Swapped, not copied: the strings' room goes round between the two rows.
    row->cells.resize(known_);
    // Columns the header does not name get nothing from the swap below, so without this they could
    // show text left from an earlier row.
    for (std::string& cell : row->cells) cell.clear();
    for (size_t i = 0; i < layout_.place.size(); ++i) std::swap(row->cells[layout_.place[i]], csv_.fields[i]);
    return 1;
  }
  // Replaces the reader's field number with the column name. The field is 1-based, hence the - 1;
  // one beyond the header has no name and keeps the reader's message.
  if (rc < 0 && reader_.errorField() <= layout_.header.size())
    *error = "line " + std::to_string(reader_.errorLine()) + ", column " +
             layout_.header[reader_.errorField() - 1] + ": " + reader_.errorWhy();
  return rc < 0 ? 200 : 0;
}

// Rows are appended to *rows, and those read before a failure stay there.
int ReadLoadFile(std::istream& in, const TableCodec& codec, std::vector<LoadRow>* rows,
                 std::string* error) {
  LoadFileReader reader(in, codec);
  if (reader.ReadHeader(error) != 0) return 200;
  LoadRow row;
  int rc;
  while ((rc = reader.Next(&row, error)) == 1) rows->push_back(std::move(row));
  return rc;
}

int LoadRows(const AdminContext& ctx, TableCodec& codec, LoadFileReader& reader,
             const LoadInput& input, long* stored, std::string* error) {
  if (codec.BeginLoad(ctx, reader.Layout(), input, error) != 0) return 200;
  LoadRow row;
  int rc;
  while ((rc = reader.Next(&row, error)) == 1)
    if (codec.LoadOne(ctx, &row, stored, error) != 0) return 200;
  if (rc != 0) return 200;
  // Reached only when the file ended without an error and each row was taken.
  return codec.EndLoad(ctx, stored, error);
}
