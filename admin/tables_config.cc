// The configuration tables: users, security groups, document types,
// applications, custom-field lookups, screen access codes, workstations and
// datasets. Each is a table of fixed records with one CSV row per record.
#include <cstring>
#include <sstream>

#include "admin/table_codec.h"
#include "admin/tables.h"
#include "qlwin/layout/application.h"
#include "qlwin/layout/custom_lookup.h"
#include "qlwin/layout/dataset.h"
#include "qlwin/layout/doctype.h"
#include "qlwin/layout/screen_access.h"
#include "qlwin/layout/security.h"
#include "qlwin/layout/user.h"
#include "qlwin/layout/workstation.h"
#include "qlwin/qlwin.h"
#include "lib/profile/custom_fields.h"

namespace {

namespace lu = layout::user;

// The work list: up to 20 document numbers separated by blanks; empty
// entries (0) are not written.
Column WorkListColumn() {
  Column c;
  c.name = "worklist";
  // Words are stored in slots 0, 1, 2 and so on, so "12 7" puts 12 in slot 0 and 7 in slot 1.
  // Slots past the last word are not written here and keep what rec already held; an empty text
  // therefore writes nothing.
  c.load = [](const AdminContext&, const std::string& text, unsigned char* rec,
              std::string* why) {
    std::istringstream words(text);
    std::string word;
    int i = 0;
    while (words >> word) {
      // Tested before the word is parsed, so a 21st word fails the load whatever it says. The
      // first 20 are in rec by then, so rec is not to be used after a false return.
      if (i == lu::kWorkListCount) {
        *why = "has more than " + std::to_string(lu::kWorkListCount) + " documents";
        return false;
      }
      uint64_t v;
      // The UINT32_MAX bound is what makes the narrowing cast below lossless.
      if (!ParseUnsigned(word, UINT32_MAX, &v, why)) {
        *why = "holds '" + word + "', which " + *why;
        // The right side is built before the assignment, so the reason ParseUnsigned left in why
        // ends up inside the longer message.
        return false;
      }
      layout::PutU32(rec, lu::WorkList(i++), static_cast<uint32_t>(v));
    }
    return true;
  };
  c.dump = [](const AdminContext&, const unsigned char* rec) {
    std::string out;
    for (int i = 0; i < lu::kWorkListCount; ++i) {
      uint32_t v = layout::GetU32(rec, lu::WorkList(i));
      // Skipping zeros closes gaps: slots holding 12, 0, 7 dump as "12 7", and loading that text
      // puts 7 in slot 1 instead of slot 2.
      if (v == 0) continue;
      if (!out.empty()) out += ' ';
      out += std::to_string(v);
    }
    return out;
  };
  return c;
}

}  // namespace

std::unique_ptr<TableCodec> MakeUsersCodec() {
  // A named variable, since defaults has to be set on the definition before it is moved into the
  // codec.
  RecordTableDef s{"users", kTabUser, lu::kSize, 1, {lu::kCode},
                    {CodeColumn("code", lu::kCode), TextColumn("fullname", lu::kFullName),
                     CodeColumn("screen", lu::kScreen), WorkListColumn()}};
  // A user without a screen gets the screen every dataset has.
  s.defaults = [](const AdminContext&, unsigned char* rec) {
    // Only an empty screen is filled in; a code already in the record stays.
    if (layout::TextLen(rec, lu::kScreen) == 0) layout::PutText(rec, lu::kScreen, kDefaultScreenCode);
  };
  return std::make_unique<RecordTableCodec>(std::move(s));
}

std::unique_ptr<TableCodec> MakeGroupsCodec() {
  namespace l = layout::security;
  return std::make_unique<RecordTableCodec>(RecordTableDef{
      "groups", kTabSecurity, l::kSize, 1, {l::kCode},
      {CodeColumn("code", l::kCode), TextColumn("description", l::kDescription)}});
}

std::unique_ptr<TableCodec> MakeDocTypesCodec() {
  namespace l = layout::doctype;
  return std::make_unique<RecordTableCodec>(RecordTableDef{
      "doctypes", kTabDocType, l::kSize, 1, {l::kCode},
      {CodeColumn("code", l::kCode), TextColumn("description", l::kDescription),
       NumberColumn("retention_days", l::kRetentionDays),
       LetterColumn("retention_action", l::kRetentionAction),
       LetterColumn("index", l::kIndexFlag), NumberColumn("maxversions", l::kMaxVersions)}});
}

std::unique_ptr<TableCodec> MakeApplicationsCodec() {
  namespace l = layout::application;
  return std::make_unique<RecordTableCodec>(RecordTableDef{
      "applications", kTabApplication, l::kSize, 1, {l::kCode},
      {CodeColumn("code", l::kCode), TextColumn("description", l::kDescription),
       LetterColumn("index", l::kIndexFlag), LetterColumn("retrieve", l::kRetrieve)}});
}

std::unique_ptr<TableCodec> MakeScreenAccessCodec() {
  namespace l = layout::screen_access;
  return std::make_unique<RecordTableCodec>(RecordTableDef{
      "screenaccess", kTabScreenAccess, l::kSize, 1, {l::kCode},
      {CodeColumn("code", l::kCode), TextColumn("description", l::kDescription)}});
}

std::unique_ptr<TableCodec> MakeWorkstationsCodec() {
  namespace l = layout::workstation;
  // The id is a plain text column, not a code column like the key columns of the neighbouring
  // tables.
  return std::make_unique<RecordTableCodec>(RecordTableDef{
      "workstations", kTabWorkstation, l::kSize, 1, {l::kId},
      {TextColumn("id", l::kId), TextColumn("directory", l::kDirectory)}});
}

std::unique_ptr<TableCodec> MakeDatasetsCodec() {
  namespace l = layout::dataset;
  return std::make_unique<RecordTableCodec>(RecordTableDef{
      "datasets", kTabDataset, l::kSize, 2, {l::kCode},
      {CodeColumn("code", l::kCode), TextColumn("path", l::kPath)}});
}

namespace {

namespace lc = layout::custom_lookup;

// The custom field whose lookup table a record belongs to.
int LookupField(const unsigned char* rec) { return layout::GetU8(rec, lc::kFieldNumber); }

// The number loaded here decides how the value and qualifier columns of the same record are read
// and written, as both look it up in rec through LookupField.
Column LookupFieldColumn() {
  Column c;
  c.name = "field";
  c.load = [](const AdminContext&, const std::string& text, unsigned char* rec,
              std::string* why) {
    uint64_t n;
    // Zero parses as a number but names no custom field, so it is refused separately. The || reads
    // n only after a successful parse, and the message set below replaces any that ParseUnsigned
    // gave.
    if (!ParseUnsigned(text, kCustomFieldCount, &n, why) || n == 0) {
      *why = "is not a custom field number 1-16";
      return false;
    }
    layout::PutU8(rec, lc::kFieldNumber, static_cast<uint8_t>(n));
    return true;
  };
  c.dump = [](const AdminContext&, const unsigned char* rec) {
    return std::to_string(LookupField(rec));
  };
  return c;
}

// The text is converted by the rules of the record's custom field, so the field number must be in
// rec before load or dump runs.
Column LookupValueColumn() {
  Column c;
  c.name = "value";
  c.load = [](const AdminContext& ctx, const std::string& text, unsigned char* rec,
              std::string* why) {
    if (text.empty()) {
      *why = "is required";
      return false;
    }
    // Points into the record itself, so LoadCustomValue writes the stored form in place and the
    // check after it reads back exactly what would be saved.
    char* stored = reinterpret_cast<char*>(rec) + lc::kValue.offset;
    if (!LoadCustomValue(ctx, LookupField(rec), text, stored, why)) return false;
    // A value whose stored form is the field's empty value (0, 00/00/00,
    // blanks) is no value: it would dump as empty and not load back.
    if (DumpCustomValue(ctx, LookupField(rec), stored).empty()) {
      *why = "is no value of custom field " + std::to_string(LookupField(rec));
      return false;
    }
    return true;
  };
  c.dump = [](const AdminContext& ctx, const unsigned char* rec) {
    return DumpCustomValue(ctx, LookupField(rec),
                           reinterpret_cast<const char*>(rec) + lc::kValue.offset);
  };
  return c;
}

// The value of the qualifying field, in that field's stored form.
Column LookupQualifierColumn() {
  Column c;
  c.name = "qualifier";
  c.load = [](const AdminContext& ctx, const std::string& text, unsigned char* rec,
              std::string* why) {
    // An empty qualifier is accepted for every field, with or without a qualifying field, and
    // leaves the record's qualifier bytes as they are.
    if (text.empty()) return true;
    // Which field qualifies which comes from the dataset's control record, so the same row can
    // load in one dataset and be refused in another. Zero means that the field has no qualifier.
    int q = CustomFieldQualifier(LookupField(rec), ctx.control);
    if (q == 0) {
      *why = "is given, but custom field " + std::to_string(LookupField(rec)) +
             " has no qualifier field";
      return false;
    }
    // Converted as a value of field q, not of the record's own field: if field 5 is qualified by
    // field 3, the text must be a valid value of field 3.
    return LoadCustomValue(ctx, q, text, reinterpret_cast<char*>(rec) + lc::kQualifier.offset,
                           why);
  };
  c.dump = [](const AdminContext& ctx, const unsigned char* rec) {
    int q = CustomFieldQualifier(LookupField(rec), ctx.control);
    const char* stored = reinterpret_cast<const char*>(rec) + lc::kQualifier.offset;
    // Without a qualifying field there is no field type to format by, so the bytes are dumped as
    // text over the full width of the qualifier.
    if (q == 0) return ToNative(stored, lc::kQualifier.width);
    return DumpCustomValue(ctx, q, stored);
  };
  return c;
}

}  // namespace

std::unique_ptr<TableCodec> MakeCustomLookupsCodec() {
  // The field column stands first in the column list because the loaders of value and qualifier
  // read the field number from the record. Keep it ahead of them when adding or moving columns.
  RecordTableDef s{"customlookups", kTabCustomLookup, lc::kSize, 1,
                    {lc::kFieldNumber, lc::kQualifier, lc::kValue},
                    {LookupFieldColumn(), LookupValueColumn(), LookupQualifierColumn(),
                     TextColumn("description", lc::kDescription)},
                    2};
  return std::make_unique<RecordTableCodec>(std::move(s));
}
