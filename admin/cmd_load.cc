// QLAdmin load DIR TABLE FILE: reads the whole file, checks every row, then
// writes them all in one transaction, so that a refused row loads nothing.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>

#include "admin/commands.h"
#include "admin/load_batch.h"
#include "admin/table_codec.h"

int ReadLoadFile(std::istream& in, const TableCodec& codec, std::vector<LoadRow>* rows,
                 std::string* error) {
  std::vector<std::string> known = codec.Columns();
  for (const std::string& c : codec.LoadOnlyColumns()) known.push_back(c);
  CsvReader reader(in);
  CsvRow row;
  int rc = reader.Next(&row, error);
  if (rc < 0) return 200;
  if (rc == 0) {
    *error = "line 1: the file is empty (a header row of column names comes first)";
    return 200;
  }
  // Where each file column goes among the known columns.
  std::vector<size_t> place;
  std::map<std::string, size_t> index;
  for (size_t i = 0; i < known.size(); ++i) index[known[i]] = i;
  std::vector<bool> present(known.size(), false);
  for (const std::string& name : row.fields) {
    auto it = index.find(name);
    if (it == index.end()) {
      std::string list;
      for (const std::string& k : known) list += (list.empty() ? "" : ",") + k;
      *error = "line 1, column " + name + ": not a column of table " + codec.Name() +
               " (columns: " + list + ")";
      return 200;
    }
    if (present[it->second]) {
      *error = "line 1, column " + name + ": named twice";
      return 200;
    }
    present[it->second] = true;
    place.push_back(it->second);
  }
  for (const std::string& name : codec.RequiredColumns()) {
    if (!present[index[name]]) {
      *error = "line 1, column " + name + ": required column missing";
      return 200;
    }
  }
  const std::vector<std::string> header = row.fields;
  while ((rc = reader.Next(&row, error)) == 1) {
    if (row.fields.size() == 1 && row.fields[0].empty()) continue;  // an empty line
    if (row.fields.size() != place.size()) {
      *error = "line " + std::to_string(row.line) + ": " + std::to_string(row.fields.size()) +
               " fields, but the header names " + std::to_string(place.size()) + " columns";
      return 200;
    }
    LoadRow load;
    load.line = row.line;
    load.cells.assign(known.size(), std::string());
    for (size_t i = 0; i < place.size(); ++i) load.cells[place[i]] = std::move(row.fields[i]);
    rows->push_back(std::move(load));
  }
  if (rc < 0 && reader.errorField() <= header.size())
    *error = "line " + std::to_string(reader.errorLine()) + ", column " +
             header[reader.errorField() - 1] + ": " + reader.errorWhy();
  return rc < 0 ? 200 : 0;
}

int CmdLoad(const AdminArgs& args) {
  if (args.words.size() != 3) {
    std::fprintf(stderr, "usage: QLAdmin load DIR TABLE FILE\n");
    return kAdminRefused;
  }
  const std::string& dir = args.words[0];
  const std::string& table = args.words[1];
  const std::string& file = args.words[2];
  std::unique_ptr<TableCodec> codec = MakeTableCodec(table);
  if (!codec) {
    std::fprintf(stderr, "QLAdmin: unknown table %s (QLAdmin tables lists them)\n", table.c_str());
    return kAdminRefused;
  }
  std::ifstream stream;
  std::istream* in = &std::cin;
  if (file != "-") {
    // A directory opens as a stream but reads as empty; say what it is.
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) {
      std::fprintf(stderr, "QLAdmin: cannot open %s: it is a directory\n", file.c_str());
      return kAdminRefused;
    }
    stream.open(file, std::ios::binary);
    if (!stream) {
      std::fprintf(stderr, "QLAdmin: cannot open %s\n", file.c_str());
      return kAdminRefused;
    }
    in = &stream;
  }
  std::vector<LoadRow> rows;
  std::string error;
  if (ReadLoadFile(*in, *codec, &rows, &error) != 0) {
    std::fprintf(stderr, "QLAdmin: %s: %s; nothing loaded\n", file.c_str(), error.c_str());
    return kAdminRefused;
  }
  AdminContext ctx;
  if (int rc = OpenForCommand(args, dir, &ctx)) return rc;
  if (codec->Prepare(ctx, rows, &error) != 0) {
    std::fprintf(stderr, "QLAdmin: %s: %s; nothing loaded\n", file.c_str(), error.c_str());
    CloseAdminDataset();
    return kAdminRefused;
  }
  long stored = 0;
  LoadBatch batch;
  if (batch.Begin(&error) != 0 || codec->Store(ctx, &stored, &error) != 0) {
    bool undone = batch.Abandon();
    if (undone) codec->RemoveCopiedFiles();
    std::fprintf(stderr, "QLAdmin: %s: %s; %s\n", file.c_str(), error.c_str(),
                 undone ? "nothing loaded" : "the load stopped part-way");
    CloseAdminDataset();
    return kAdminRefused;
  }
  if (batch.Commit(&error) != 0) {
    codec->RemoveCopiedFiles();
    std::fprintf(stderr, "QLAdmin: %s: %s; nothing loaded\n", file.c_str(), error.c_str());
    CloseAdminDataset();
    return kAdminRefused;
  }
  if (CloseAdminDataset() != 0) return kAdminNoDataset;
  std::printf("%s: %ld record%s loaded into %s\n", file.c_str(), stored, stored == 1 ? "" : "s",
              table.c_str());
  return kAdminOk;
}
