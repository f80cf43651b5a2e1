#include "admin/tables.h"

namespace {

struct TableEntry {
  const char* name;
  std::unique_ptr<TableCodec> (*make)();
};

// In the order a dataset is best loaded: codes before the profiles that use
// them, profiles before their versions, comments and activity.
const TableEntry kTables[] = {
    {"groups", MakeGroupsCodec},         {"users", MakeUsersCodec},
    {"doctypes", MakeDocTypesCodec},     {"applications", MakeApplicationsCodec},
    {"customlookups", MakeCustomLookupsCodec}, {"screenaccess", MakeScreenAccessCodec},
    {"workstations", MakeWorkstationsCodec}, {"datasets", MakeDatasetsCodec},
    {"screens", MakeScreensCodec},       {"profiles", MakeProfilesCodec},
    {"versions", MakeVersionsCodec},     {"comments", MakeCommentsCodec},
    {"activity", MakeActivityCodec},
};

}  // namespace

const std::vector<std::string>& TableNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const TableEntry& t : kTables) v.push_back(t.name);
    return v;
  }();
  return names;
}

std::unique_ptr<TableCodec> MakeTableCodec(const std::string& name) {
  for (const TableEntry& t : kTables)
    if (name == t.name) return t.make();
  return nullptr;
}

// A table that does not stream its load gathers the rows and loads them at
// the end, in its two steps.
int TableCodec::BeginLoad(const AdminContext&, const LoadLayout&, const LoadInput&, std::string*) {
  gathered_.clear();
  return 0;
}

int TableCodec::LoadOne(const AdminContext&, LoadRow* row, long*, std::string*) {
  gathered_.push_back(std::move(*row));
  return 0;
}

int TableCodec::EndLoad(const AdminContext& ctx, long* stored, std::string* error) {
  std::vector<LoadRow> rows;
  rows.swap(gathered_);
  if (Prepare(ctx, rows, error) != 0) return 200;
  return Store(ctx, stored, error);
}
