// The screens table: screen definitions in long form, one row per screen
// and print field: the field's label, value and description positions and,
// for print fields that show a profile field, that field's value in the
// screen's default profile.
//
// A position is written "COLUMN ROW" on the main screen, "COLUMN ROW add" on
// the additional-information screen and empty when the item is not shown;
// a screen byte other than 0, 1 and 162 is kept as "COLUMN ROW BYTE".
#include <cstring>
#include <map>
#include <set>
#include <sstream>

#include "admin/print_fields.h"
#include "admin/table_codec.h"
#include "admin/tables.h"
#include "qlwin/layout/profile.h"
#include "qlwin/layout/screen.h"
#include "qlwin/qlwin.h"
#include "qlwin/qlwin_admin.h"

namespace {

namespace ls = layout::screen;

// Same order as the label, value and description columns. Dump writes its cells in this order and
// Prepare pairs kItems[i] with cell 3 + i, so the array and Columns() must change together.
const ls::Item kItems[3] = {ls::kLabel, ls::kValue, ls::kDesc};

// The inverse of ParsePosition. With column 10 and row 5, screen byte 1 gives "10 5" and byte 3
// gives "10 5 3". The column and row of a hidden item are not written, so they come back as 0
// after a reload.
std::string PositionText(ls::Position p) {
  if (p.screen == ls::kScreenHidden) return "";
  std::string out = std::to_string(p.column) + " " + std::to_string(p.row);
  if (p.screen == ls::kScreenAdditional) out += " add";
  else if (p.screen != 1) out += " " + std::to_string(p.screen);
  return out;
}

// Leaves *p hidden both for empty text and on a refusal. "12 4" keeps the preset s of 1 and gives
// {12, 4, 1}.
bool ParsePosition(const std::string& text, ls::Position* p, std::string* why) {
  *p = {0, 0, ls::kScreenHidden};
  if (text.empty()) return true;
  std::istringstream in(text);
  std::string col, row, scr, extra;
  in >> col >> row >> scr >> extra;
  uint64_t c, r, s = 1;
  std::string ignore;
  // A fourth word lands in `extra` and is refused. The limit of 255 keeps the casts below from
  // cutting a value short, and an explicit screen byte of 0 is refused because a hidden item is
  // written as empty text.
  if (row.empty() || !extra.empty() || !ParseUnsigned(col, 255, &c, &ignore) ||
      !ParseUnsigned(row, 255, &r, &ignore) ||
      (!scr.empty() && scr != "add" && (!ParseUnsigned(scr, 255, &s, &ignore) || s == 0))) {
    *why = "is not a position: COLUMN ROW, COLUMN ROW add, or empty";
    return false;
  }
  if (scr == "add") s = ls::kScreenAdditional;
  *p = {static_cast<uint8_t>(c), static_cast<uint8_t>(r), static_cast<uint8_t>(s)};
  return true;
}

// The profile column of print field n (fields 0-37), by its name.
const Column* DefaultColumn(int n) {
  // Built on the first call and unchanged afterwards, so the pointers returned into it stay valid.
  static const std::vector<Column> columns = ProfileRecordColumns();
  if (!PrintFieldIsProfileField(n)) return nullptr;
  for (const Column& c : columns)
    if (c.name == PrintFieldName(n)) return &c;
  // Reached for a profile field without a record column, such as the comment, which
  // ProfileRecordColumns removes.
  return nullptr;
}

// Keeps the base class's gathering load: Prepare checks the whole file and builds the records in
// memory, and Store writes only once every row has passed.
class ScreensCodec : public TableCodec {
 public:
  const char* Name() const override { return "screens"; }
  std::vector<std::string> Columns() const override {
    return {"code", "field", "name", "label", "value", "description", "default"};
  }
  std::vector<std::string> RequiredColumns() const override { return {"code", "field"}; }

  int Dump(const AdminContext& ctx, std::ostream& out, std::string* error) override {
    int rc = WalkTable(kTabScreen, 1, ls::kSize, [&](const unsigned char* rec) {
      std::string code = ToNative(layout::FieldPtr(rec, ls::kCode), ls::kCode.width);
      // The default profile is laid out as a profile record inside the screen record, so the
      // profile columns work on it from this base address.
      const unsigned char* profile = rec + ls::kDefaultProfile.offset;
      for (int n = 0; n < kPrintFieldCount; ++n) {
        std::vector<std::string> row = {code, std::to_string(n), PrintFieldName(n)};
        for (ls::Item item : kItems) row.push_back(PositionText(ls::GetPosition(rec, n, item)));
        const Column* c = DefaultColumn(n);
        row.push_back(c ? c->dump(ctx, profile) : std::string());
        WriteCsvRow(out, row);
      }
      return 0;
    });
    if (rc != 0) *error = "reading the screens: " + EngineErrorText(rc);
    return rc == 0 ? 0 : 200;
  }

  int Prepare(const AdminContext& ctx, const std::vector<LoadRow>& rows,
              std::string* error) override {
    screens_.clear();
    std::set<std::pair<std::string, int>> seen;
    for (const LoadRow& row : rows) {
      unsigned char key[ls::kSize] = {};
      std::string why;
      const Column code = CodeColumn("code", ls::kCode);
      if (row.cells[0].empty() || !code.load(ctx, row.cells[0], key, &why)) {
        *error = CellError(row.line, "code", row.cells[0], why.empty() ? "is required" : why);
        return 200;
      }
      // The code as loaded into the record, not the cell's text, so cells that load to the same
      // code share one screen.
      std::string name = layout::FieldPtr(key, ls::kCode);
      uint64_t n;
      if (!ParseUnsigned(row.cells[1], kPrintFieldCount - 1, &n, &why)) {
        *error = CellError(row.line, "field", row.cells[1], "is not a print field 0-40");
        return 200;
      }
      int field = static_cast<int>(n);
      // The name is only a cross-check against the field number; it may be empty and is not
      // stored.
      if (!row.cells[2].empty() && row.cells[2] != PrintFieldName(field)) {
        *error = CellError(row.line, "name", row.cells[2],
                           "does not match field " + row.cells[1] + " (" +
                               PrintFieldName(field) + ")");
        return 200;
      }
      if (!seen.insert({name, field}).second) {
        *error = CellError(row.line, "field", row.cells[1],
                           "repeats an earlier row of screen " + row.cells[0]);
        return 200;
      }
      // The first row of a screen creates its record, and later rows add to it without having to
      // be adjacent. Zero filling leaves print fields without a row hidden.
      std::vector<unsigned char>& rec = screens_[name];
      if (rec.empty()) {
        rec.assign(ls::kSize, 0);
        std::memcpy(rec.data(), key, ls::kCode.width);
      }
      for (int i = 0; i < 3; ++i) {
        ls::Position p;
        if (!ParsePosition(row.cells[3 + i], &p, &why)) {
          *error = CellError(row.line, Columns()[3 + i], row.cells[3 + i], why);
          return 200;
        }
        ls::PutPosition(rec.data(), field, kItems[i], p);
      }
      const Column* c = DefaultColumn(field);
      if (c == nullptr && !row.cells[6].empty()) {
        *error = CellError(row.line, "default", row.cells[6],
                           "is given, but field " + row.cells[1] + " has no default");
        return 200;
      }
      // Runs for an empty cell too, so the column's own loader decides what empty means.
      if (c && !c->load(ctx, row.cells[6], rec.data() + ls::kDefaultProfile.offset, &why)) {
        *error = CellError(row.line, "default", row.cells[6], why);
        return 200;
      }
    }
    return 0;
  }

  int Store(const AdminContext&, long* stored, std::string* error) override {
    for (auto& [code, rec] : screens_) {
      // The lookup reads the found record into its buffer, so it gets a copy and rec keeps the new
      // contents. An update writes rec whole: nothing of the old screen is merged in, and fields
      // absent from the file lose their positions.
      std::vector<unsigned char> old(rec);
      int rc = EngGetEqual(kTabScreen, 1, old.data()) == 0
                   ? EngRawUpdate(kTabScreen, rec.data())
                   : EngRawInsert(kTabScreen, rec.data());
      if (rc != 0) {
        *error = "writing screen " + code + ": " + EngineErrorText(rc);
        return 200;
      }
      // Counts screens, not rows of the file.
      ++*stored;
    }
    return 0;
  }

 private:
  std::map<std::string, std::vector<unsigned char>> screens_;
};

}  // namespace

std::unique_ptr<TableCodec> MakeScreensCodec() { return std::make_unique<ScreensCodec>(); }
