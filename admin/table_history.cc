// The history tables: version records (with an optional source file copied
// into storage as that version's file) and activity records.
#include <sys/stat.h>

#include <cstring>
#include <ctime>

#include "admin/profile_files.h"
#include "admin/table_codec.h"
#include "admin/tables.h"
#include "qlwin/layout/activity.h"
#include "qlwin/layout/profile.h"
#include "qlwin/layout/version.h"
#include "qlwin/qlwin.h"

namespace {

namespace lv = layout::version;
namespace lp = layout::profile;

// The base class encodes the rows and refuses repeated keys; this class then checks each record
// against its document, fills in missing file names and queues the source files for Store to copy.
class VersionsCodec : public RecordTableCodec {
 public:
  // DocNumber and version must stay the first two columns: the final 2 makes them required, and
  // Prepare reports them as cells 0 and 1.
  VersionsCodec()
      : RecordTableCodec(RecordTableDef{
            "versions", kTabVersion, lv::kSize, 1, {lv::kDocNumber, lv::kVersion},
            {NumberColumn("DocNumber", lv::kDocNumber, true),
             NumberColumn("version", lv::kVersion, true), TextColumn("file", lv::kFile),
             CodeColumn("user", lv::kUser), DateColumn("date", lv::kDate),
             TextColumn("description", lv::kDescription)},
            2}) {}

  std::vector<std::string> LoadOnlyColumns() const override { return {"source"}; }

  int Prepare(const AdminContext& ctx, const std::vector<LoadRow>& rows,
              std::string* error) override {
    // This must run first, as it fills records_ with the one record per row that the loop below
    // reads and completes.
    if (RecordTableCodec::Prepare(ctx, rows, error) != 0) return 200;
    copies_.clear();
    for (size_t i = 0; i < rows.size(); ++i) {
      // Points into records_, so a file name put here is what Store writes.
      unsigned char* rec = records_[i].data();
      const LoadRow& row = rows[i];
      uint32_t doc = layout::GetU32(rec, lv::kDocNumber);
      unsigned char profile[lp::kSize] = {};
      layout::PutU32(profile, lp::kDocNumber, doc);
      if (EngGetEqual(kTabProfile, 1, profile) != 0) {
        *error = CellError(row.line, "DocNumber", row.cells[0], "is not a document of the dataset");
        return 200;
      }
      uint16_t version = layout::GetU16(rec, lv::kVersion);
      if (version == 0) {
        *error = CellError(row.line, "version", row.cells[1], "is not a version number (1 and up)");
        return 200;
      }
      // An empty file name is the one the dataset's rules give this version.
      if (layout::TextLen(rec, lv::kFile) == 0) {
        // The path is built in a copy because the engine puts its result in the record it is
        // given, while the document's own Location is still needed below. For version 3 the copy
        // gets VersionNumber 3 and profile keeps its own number.
        unsigned char copy[lp::kSize];
        std::memcpy(copy, profile, sizeof copy);
        layout::PutU16(copy, lp::kVersionNumber, version);
        int rc = EngBuildDocPath(copy);
        if (rc != 0) {
          *error = CellError(row.line, "file", "",
                             "is empty and the path rules give no name: " + EngineErrorText(rc));
          return 200;
        }
        layout::PutText(rec, lv::kFile, layout::FieldPtr(copy, lp::kFile));
      }
      std::string why;
      // Covers a name from the row and one from the path rules alike.
      if (!CheckStoredName(layout::FieldPtr(rec, lv::kFile), &why)) {
        *error = CellError(row.line, "file", ToNative(layout::FieldPtr(rec, lv::kFile), lv::kFile.width),
                           why);
        return 200;
      }
      // Load-only cells follow the dumped columns: with six of those, source is cell 6, so a row
      // needs seven cells even when source is empty.
      const std::string& source = row.cells[Columns().size()];
      if (!source.empty()) {
        std::string why;
        if (!CheckSourceFile(source, &why)) {
          *error = CellError(row.line, "source", source, why);
          return 200;
        }
        // The destination directory comes from the document's profile, as a version record has
        // only a file name.
        copies_.push_back({source, ToNative(layout::FieldPtr(profile, lp::kLocation),
                                            lp::kLocation.width),
                           ToNative(layout::FieldPtr(rec, lv::kFile), lv::kFile.width), doc,
                           version});
      }
    }
    return 0;
  }

  int Store(const AdminContext& ctx, long* stored, std::string* error) override {
    // Records go first, so a failed record write copies no file. Rolling back the batch does not
    // undo copies, hence the list kept in copied_.
    if (RecordTableCodec::Store(ctx, stored, error) != 0) return 200;
    for (const FileCopy& c : copies_) {
      if (CopyIntoStorage(c, error) != 0) return 200;
      // Noted only after success, so an undo deletes just the files this load finished copying.
      copied_.push_back(&c);
    }
    return 0;
  }

  // Tries every file, whatever the result for the others; emptying the list makes a second call do
  // nothing.
  void RemoveCopiedFiles() override {
    for (const FileCopy* c : copied_) RemoveFromStorage(c->location, c->file);
    copied_.clear();
  }

 private:
  std::vector<FileCopy> copies_;
  // Points into copies_, so the entries are valid only while that vector is left unchanged.
  std::vector<const FileCopy*> copied_;
};

namespace la = layout::activity;

// Activity times: "YYYY-MM-DD HH:MM:SS" in UTC (written and read); plain
// seconds since 1970 are read too.
Column TimeColumn() {
  Column c;
  c.name = "time";
  c.load = [](const AdminContext&, const std::string& text, unsigned char* rec,
              std::string* why) {
    uint64_t secs;
    std::string ignore;
    // Plain seconds are tried first; a date holds dashes and is no plain number, so it falls
    // through to the parse below.
    if (ParseUnsigned(text, UINT32_MAX, &secs, &ignore)) {
      layout::PutU32(rec, la::kTime, static_cast<uint32_t>(secs));
      return true;
    }
    struct tm tm = {};
    const char* end = strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &tm);
    // The whole text must be used up: "2020-01-01 10:00:00Z" is refused for the Z left over.
    if (end == nullptr || *end != '\0') {
      *why = "is not a time YYYY-MM-DD HH:MM:SS (UTC)";
      return false;
    }
    // timegm takes the fields as UTC, where mktime would shift them by the local time zone.
    // "1970-01-02 00:00:00" gives 86400.
    time_t t = timegm(&tm);
    // The record holds 32 unsigned bits, so the last time accepted is 2106-02-07 06:28:15.
    if (t < 0 || t > static_cast<time_t>(UINT32_MAX)) {
      *why = "is outside the years 1970-2106";
      return false;
    }
    layout::PutU32(rec, la::kTime, static_cast<uint32_t>(t));
    return true;
  };
  // Reverses the load: 86400 is written as "1970-01-02 00:00:00", which loads back to the same
  // number.
  c.dump = [](const AdminContext&, const unsigned char* rec) {
    time_t t = layout::GetU32(rec, la::kTime);
    struct tm tm;
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return std::string(text);
  };
  return c;
}

}  // namespace

std::unique_ptr<TableCodec> MakeVersionsCodec() { return std::make_unique<VersionsCodec>(); }

std::unique_ptr<TableCodec> MakeActivityCodec() {
  RecordTableDef s{"activity", kTabActivity, la::kSize, 1, {la::kDocNumber, la::kTime},
                    {NumberColumn("DocNumber", la::kDocNumber, true), TimeColumn(),
                     CodeColumn("user", la::kUser), TextColumn("text", la::kText),
                     NumberColumn("version", la::kVersion)},
                    2};
  // Turns off both the repeated-key test in Prepare and the replacing in Store, so the key serves
  // only to order the dump. Loading the same file twice therefore inserts its rows twice.
  s.appendOnly = true;
  return std::make_unique<RecordTableCodec>(std::move(s));
}
