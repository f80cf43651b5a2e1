// The profiles table: one row per document, the columns named as the
// profile fields are (FieldTable) plus DocNumber, VersionNumber,
// CompoundNumber, HomeDocNumber and IndexQueueDate. A load fills what a new
// document needs (number, version 1, status and in-use letters, home
// dataset, path by the dataset's rules), copies a `source` file into storage
// and queues the text index for documents whose type and application are
// indexed.
//
// A load streams: each row is checked, completed and written before the
// next is read. Rows without a DocNumber are numbered from the dataset's
// counter, above every number the file gives (the file's DocNumber column
// is scanned for its highest number when the first such row comes), so a
// numbered row never meets the number of a row before it.
#include <cstring>
#include <list>
#include <map>
#include <set>

#include "admin/load_input.h"
#include "admin/profile_files.h"
#include "admin/table_codec.h"
#include "admin/tables.h"
#include "qlwin/layout/application.h"
#include "qlwin/layout/control.h"
#include "qlwin/layout/doctype.h"
#include "qlwin/layout/profile.h"
#include "qlwin/qlwin.h"
#include "qlwin/qlwin_admin.h"
#include "lib/profile/custom_fields.h"
#include "lib/profile/dates.h"
#include "lib/profile/field_table.h"

namespace {

namespace lp = layout::profile;
constexpr size_t kCommentMax = kCommentBytes;  // 2999 characters and the NUL

layout::Field FieldOf(int n) {
  return layout::Field{static_cast<uint16_t>(FieldTable[n].place), FieldTable[n].length};
}

Column CustomColumn(const std::string& name, int custom, layout::Field f) {
  Column c;
  c.name = name;
  c.load = [custom, f](const AdminContext& ctx, const std::string& text, unsigned char* rec,
                       std::string* why) {
    return LoadCustomValue(ctx, custom, text, layout::FieldPtr(rec, f), why);
  };
  c.dump = [custom, f](const AdminContext& ctx, const unsigned char* rec) {
    return DumpCustomValue(ctx, custom, layout::FieldPtr(rec, f));
  };
  return c;
}

// The record columns in CSV order; the Comment column is a placeholder
// (its text lives outside the record).
std::vector<Column> ProfileColumns(size_t* commentIndex) {
  std::vector<Column> cols;
  cols.push_back(NumberColumn("DocNumber", lp::kDocNumber));
  for (int n = 0; n < kFieldCount; ++n) {
    const FieldDescriptor& d = FieldTable[n];
    if (n == FN_COMMENT) {
      *commentIndex = cols.size();
      cols.push_back(Column{d.name, nullptr, nullptr});
      continue;
    }
    if (d.place == kSidePlace) continue;  // Compound and path are import-time values only
    switch (d.type & kFieldClassMask) {
      case CodeField: cols.push_back(CodeColumn(d.name, FieldOf(n))); break;
      case DateField: cols.push_back(DateColumn(d.name, FieldOf(n))); break;
      case CustomField:
        cols.push_back(CustomColumn(d.name, d.type & kFieldCustomMask, FieldOf(n)));
        break;
      default: cols.push_back(TextColumn(d.name, FieldOf(n))); break;
    }
  }
  cols.push_back(NumberColumn("VersionNumber", lp::kVersionNumber));
  cols.push_back(NumberColumn("CompoundNumber", lp::kCompoundNumber));
  cols.push_back(NumberColumn("HomeDocNumber", lp::kHomeDocNumber));
  cols.push_back(DateColumn("IndexQueueDate", lp::kIndexQueueDate));
  return cols;
}

struct PendingProfile {
  int line = 0;
  unsigned char rec[lp::kSize] = {};
  std::string comment;  // internal
  std::string source;   // native path, or empty
  bool index = false;   // queue for the text index after the insert
};

// Whether code `code` of `table` carries the index flag "yes" (string 3630).
class IndexFlags {
 public:
  bool Indexed(int table, int size, layout::Field codeField, layout::Field flagField,
               const char* code, char yesLetter) {
    std::string key = std::to_string(table) + ":";
    key += code;
    auto it = cache_.find(key);
    if (it != cache_.end()) return it->second;
    std::vector<unsigned char> rec(size, 0);
    layout::PutText(rec.data(), codeField, code);
    bool yes = EngGetEqual(table, 1, rec.data()) == 0 &&
               layout::TextLen(rec.data(), flagField) == 1 &&
               *layout::FieldPtr(rec.data(), flagField) == yesLetter;
    cache_[key] = yes;
    return yes;
  }

 private:
  std::map<std::string, bool> cache_;
};

// CheckStoredLocation's verdicts on the last Locations seen: the rows of a
// load share a few directories (the path rules put a thousand documents in
// each), and each check asks the file system.
class LocationChecks {
 public:
  bool Check(const char* location, std::string* why) {
    for (auto it = recent_.begin(); it != recent_.end(); ++it) {
      if (it->location == location) {
        recent_.splice(recent_.begin(), recent_, it);
        *why = it->why;
        return it->ok;
      }
    }
    Verdict v{location, CheckStoredLocation(location, why), *why};
    recent_.push_front(std::move(v));
    if (recent_.size() > kKept) recent_.pop_back();
    return recent_.front().ok;
  }

 private:
  static constexpr size_t kKept = 64;
  struct Verdict {
    std::string location;
    bool ok;
    std::string why;
  };
  std::list<Verdict> recent_;
};

class ProfilesCodec : public TableCodec {
 public:
  ProfilesCodec() : commentIndex_(0), columns_(ProfileColumns(&commentIndex_)) {}
  const char* Name() const override { return "profiles"; }
  std::vector<std::string> Columns() const override {
    std::vector<std::string> names;
    for (const Column& c : columns_) names.push_back(c.name);
    return names;
  }
  std::vector<std::string> LoadOnlyColumns() const override { return {"source"}; }
  std::vector<std::string> RequiredColumns() const override { return {}; }

  int Dump(const AdminContext& ctx, std::ostream& out, std::string* error) override {
    std::map<uint32_t, std::string> comments;
    uint32_t doc = 0;
    std::vector<char> text(kCommentMax);
    while (EngNextComment(doc, &doc, text.data(), text.size()) == 0)
      comments[doc] = ToNative(text.data(), text.size());
    int rc = WalkTable(kTabProfile, 1, lp::kSize, [&](const unsigned char* rec) {
      std::vector<std::string> row;
      for (size_t i = 0; i < columns_.size(); ++i) {
        if (i == commentIndex_) {
          auto it = comments.find(layout::GetU32(rec, lp::kDocNumber));
          row.push_back(it == comments.end() ? std::string() : it->second);
        } else {
          row.push_back(columns_[i].dump(ctx, rec));
        }
      }
      WriteCsvRow(out, row);
      return 0;
    });
    if (rc != 0) *error = "reading the profiles: " + EngineErrorText(rc);
    return rc == 0 ? 0 : 200;
  }

  int Prepare(const AdminContext& ctx, const std::vector<LoadRow>& rows,
              std::string* error) override {
    ReadConstants();
    pending_.clear();
    std::set<uint32_t> numbers;
    for (const LoadRow& row : rows) {
      PendingProfile p;
      if (ReadCells(ctx, row, &p, error) != 0) return 200;
      uint32_t doc = layout::GetU32(p.rec, lp::kDocNumber);
      if (doc != 0) {
        if (!numbers.insert(doc).second) {
          *error = CellError(row.line, "DocNumber", row.cells[0], "repeats an earlier row");
          return 200;
        }
        unsigned char existing[lp::kSize] = {};
        layout::PutU32(existing, lp::kDocNumber, doc);
        if (EngGetEqual(kTabProfile, 1, existing) == 0) {
          *error = CellError(row.line, "DocNumber", row.cells[0], "is a document of the dataset already");
          return 200;
        }
      }
      pending_.push_back(std::move(p));
    }
    for (PendingProfile& p : pending_) {
      if (layout::GetU32(p.rec, lp::kDocNumber) == 0 && DrawNumber(&p, numbers, error) != 0)
        return 200;
      if (Complete(ctx, &p, error) != 0) return 200;
    }
    return 0;
  }

  void RemoveCopiedFiles() override {
    for (const auto& [location, file] : copied_) RemoveFromStorage(location, file);
    copied_.clear();
  }

  int Store(const AdminContext&, long* stored, std::string* error) override {
    for (PendingProfile& p : pending_)
      if (StoreOne(p, stored, error) != 0) return 200;
    return 0;
  }

  int BeginLoad(const AdminContext&, const LoadLayout& layout, const LoadInput& input,
                std::string*) override {
    ReadConstants();
    input_ = &input;
    numberField_ = kNone;
    for (size_t i = 0; i < layout.place.size(); ++i)
      if (layout.place[i] == 0) numberField_ = i;  // DocNumber
    highestGiven_ = 0;
    nextNumber_ = 0;
    return 0;
  }

  int LoadOne(const AdminContext& ctx, LoadRow* row, long* stored, std::string* error) override {
    PendingProfile& p = row_;
    p = PendingProfile();
    if (ReadCells(ctx, *row, &p, error) != 0) return 200;
    uint32_t doc = layout::GetU32(p.rec, lp::kDocNumber);
    if (doc == 0) {
      if (DrawStreamNumber(&p, error) != 0) return 200;
    } else if (!p.source.empty()) {
      // Known before its file is copied: a copy over the file of a document
      // of the dataset would be taken back out with the failed load.
      unsigned char existing[lp::kSize] = {};
      layout::PutU32(existing, lp::kDocNumber, doc);
      if (EngGetEqual(kTabProfile, 1, existing) == 0) {
        *error = NumberTaken(*row, doc);
        return 200;
      }
    }
    if (Complete(ctx, &p, error) != 0) return 200;
    int rc = StoreOne(p, stored, error);
    if (rc == kDuplicate) *error = NumberTaken(*row, doc);
    return rc == 0 ? 0 : 200;
  }

  int EndLoad(const AdminContext&, long*, std::string*) override { return 0; }

 private:
  static constexpr size_t kNone = static_cast<size_t>(-1);
  static constexpr int kDuplicate = 105;

  // The cells of row into *p (record, comment, source). 0, or 200 with the
  // refusal of the first cell that does not load.
  int ReadCells(const AdminContext& ctx, const LoadRow& row, PendingProfile* p, std::string* error) {
    p->line = row.line;
    for (size_t i = 0; i < columns_.size(); ++i) {
      std::string why;
      const std::string& cell = row.cells[i];
      bool ok = i == commentIndex_ ? ToInternal(cell, kCommentMax, &p->comment, &why)
                                   : columns_[i].load(ctx, cell, p->rec, &why);
      if (!ok) {
        *error = CellError(row.line, columns_[i].name, cell, why);
        return 200;
      }
    }
    p->source = row.cells[columns_.size()];
    return 0;
  }

  // The refusal of a row whose number a document has already: one loaded
  // from an earlier row of the file, or one of the dataset.
  std::string NumberTaken(const LoadRow& row, uint32_t doc) {
    bool earlier = false;
    input_->ScanColumn(numberField_, [&](int line, std::string_view text) {
      if (line >= row.line) return false;
      uint64_t n;
      std::string why;
      earlier = ParseUnsigned(std::string(text), UINT32_MAX, &n, &why) && n == doc;
      return !earlier;
    });
    return CellError(row.line, "DocNumber", row.cells[0],
                     earlier ? "repeats an earlier row" : "is a document of the dataset already");
  }

  // A streamed row's new number: the counter's first, then one up for each
  // row, always above the highest number the file gives. The load holds the
  // dataset's write lock from its first write to its commit, so nothing
  // else draws or stores a number meanwhile.
  int DrawStreamNumber(PendingProfile* p, std::string* error) {
    uint64_t doc = nextNumber_;
    if (doc == 0) {
      // The file's highest number, found when the first row needs a new
      // one (a file whose rows all have their number is not read twice).
      if (numberField_ != kNone) {
        input_->ScanColumn(numberField_, [this](int, std::string_view text) {
          uint64_t given;
          std::string why;
          if (ParseUnsigned(std::string(text), UINT32_MAX, &given, &why) && given > highestGiven_)
            highestGiven_ = given;
          return true;
        });
      }
      uint32_t drawn = 0;
      int rc = EngNewDocNumber(&drawn);
      if (rc != 0) {
        *error = "line " + std::to_string(p->line) + ": no new document number: " +
                 EngineErrorText(rc);
        return 200;
      }
      doc = std::max<uint64_t>(drawn, highestGiven_ + 1);
    }
    if (doc > UINT32_MAX) {
      *error = "line " + std::to_string(p->line) +
               ": no new document number: the dataset's document numbers are used up";
      return 200;
    }
    layout::PutU32(p->rec, lp::kDocNumber, static_cast<uint32_t>(doc));
    nextNumber_ = doc + 1;
    return 0;
  }

  // Copies the row's source file, inserts the profile, its comment and its
  // index entry. 0, kDuplicate when a profile has the number already, or
  // 200 with *error.
  int StoreOne(PendingProfile& p, long* stored, std::string* error) {
    {
      uint32_t doc = layout::GetU32(p.rec, lp::kDocNumber);
      if (!p.source.empty()) {
        std::string location = ToNative(layout::FieldPtr(p.rec, lp::kLocation), lp::kLocation.width);
        std::string file = ToNative(layout::FieldPtr(p.rec, lp::kFile), lp::kFile.width);
        FileCopy copy{p.source, location, file, doc, layout::GetU16(p.rec, lp::kVersionNumber)};
        if (CopyIntoStorage(copy, error) != 0) {
          *error = "line " + std::to_string(p.line) + ": " + *error;
          return 200;
        }
        copied_.emplace_back(location, file);
      }
      int rc = EngRawInsert(kTabProfile, p.rec);
      if (rc != 0) {
        bool duplicate = EngGetLastError() == kEngDuplicateKey;
        *error = "line " + std::to_string(p.line) + ": inserting document " +
                 std::to_string(doc) + ": " + EngineErrorText(rc);
        return duplicate ? kDuplicate : 200;
      }
      ++*stored;
      if (!p.comment.empty() && (rc = EngRawPutComment(doc, p.comment.c_str())) != 0) {
        *error = "line " + std::to_string(p.line) + ": writing the comment of document " +
                 std::to_string(doc) + ": " + EngineErrorText(rc);
        return 200;
      }
      if (p.index && (rc = EngIndexText(1, doc)) != 0) {
        *error = "line " + std::to_string(p.line) + ": indexing document " +
                 std::to_string(doc) + ": " + EngineErrorText(rc);
        return 200;
      }
    }
    return 0;
  }

  // A new number from the dataset's counter that no row of the file uses.
  int DrawNumber(PendingProfile* p, std::set<uint32_t>& numbers, std::string* error) {
    for (;;) {
      uint32_t doc = 0;
      int rc = EngNewDocNumber(&doc);
      if (rc != 0) {
        *error = "line " + std::to_string(p->line) + ": no new document number: " +
                 EngineErrorText(rc);
        return 200;
      }
      if (numbers.insert(doc).second) {
        layout::PutU32(p->rec, lp::kDocNumber, doc);
        return 0;
      }
    }
  }

  // The letters and today's date, read once per load.
  void ReadConstants() {
    letters_ = ReadProfileLetters();
    indexedLetter_ = ProfileLetter(kStrInUse);
    today_ = TodayDate();
  }

  // What a loaded row leaves empty, as a new document has it.
  int Complete(const AdminContext& ctx, PendingProfile* p, std::string* error) {
    unsigned char* rec = p->rec;
    uint32_t doc = layout::GetU32(rec, lp::kDocNumber);
    const char notInUse[2] = {letters_.notInUse, 0};
    if (layout::GetU16(rec, lp::kVersionNumber) == 0) layout::PutU16(rec, lp::kVersionNumber, 1);
    if (layout::TextLen(rec, lp::kStatus) == 0) {
      const char internal[2] = {letters_.internal, 0};
      layout::PutText(rec, lp::kStatus, internal);
    }
    if (layout::TextLen(rec, lp::kInUse) == 0) layout::PutText(rec, lp::kInUse, notInUse);
    layout::PutText(rec, lp::kReservedLetter, notInUse);
    layout::PutText(rec, lp::kCommentFlag, notInUse);
    if (layout::TextLen(rec, lp::kHomeDS) == 0)
      layout::PutText(rec, lp::kHomeDS,
                      reinterpret_cast<const char*>(ctx.control) + layout::control::kDatasetCode.offset);
    if (layout::GetU32(rec, lp::kHomeDocNumber) == 0) layout::PutU32(rec, lp::kHomeDocNumber, doc);

    char status = *layout::FieldPtr(rec, lp::kStatus);
    bool external = status == letters_.external;
    if (external && !p->source.empty()) {
      *error = CellError(p->line, "source", p->source,
                         "is given for an External document, which has no stored file");
      return 200;
    }
    if (!p->source.empty()) {
      std::string why;
      if (!CheckSourceFile(p->source, &why)) {
        *error = CellError(p->line, "source", p->source, why);
        return 200;
      }
    }
    // An empty Location or File is filled by the dataset's path rules.
    if (!external && (layout::TextLen(rec, lp::kLocation) == 0 || layout::TextLen(rec, lp::kFile) == 0)) {
      unsigned char built[lp::kSize];
      std::memcpy(built, rec, sizeof built);
      int rc = EngBuildDocPath(built);
      if (rc != 0) {
        *error = CellError(p->line, "Location", "",
                           "is empty and the path rules give none for document " +
                               std::to_string(doc) + ": " + EngineErrorText(rc));
        return 200;
      }
      if (layout::TextLen(rec, lp::kLocation) == 0)
        layout::PutText(rec, lp::kLocation, layout::FieldPtr(built, lp::kLocation));
      if (layout::TextLen(rec, lp::kFile) == 0)
        layout::PutText(rec, lp::kFile, layout::FieldPtr(built, lp::kFile));
    }
    if (!p->source.empty() && (layout::TextLen(rec, lp::kLocation) == 0 || layout::TextLen(rec, lp::kFile) == 0)) {
      *error = CellError(p->line, "source", p->source, "has no Location and File to go to");
      return 200;
    }
    // A stored document's place: inside the storage, a plain file name.
    if (!external) {
      std::string why;
      const char* location = layout::FieldPtr(rec, lp::kLocation);
      const char* file = layout::FieldPtr(rec, lp::kFile);
      if (!locations_.Check(location, &why)) {
        *error = CellError(p->line, "Location", ToNative(location, lp::kLocation.width), why);
        return 200;
      }
      if (!CheckStoredName(file, &why)) {
        *error = CellError(p->line, "File", ToNative(file, lp::kFile.width), why);
        return 200;
      }
    }
    // Internal documents whose type and application are indexed get indexed.
    p->index = status == letters_.internal &&
               flags_.Indexed(kTabDocType, layout::doctype::kSize, layout::doctype::kCode,
                              layout::doctype::kIndexFlag, layout::FieldPtr(rec, lp::kType),
                              indexedLetter_) &&
               flags_.Indexed(kTabApplication, layout::application::kSize,
                              layout::application::kCode, layout::application::kIndexFlag,
                              layout::FieldPtr(rec, lp::kApplication), indexedLetter_);
    if (p->index && layout::GetU32(rec, lp::kIndexQueueDate) == 0)
      layout::PutU32(rec, lp::kIndexQueueDate, today_);
    return 0;
  }

  size_t commentIndex_;  // set by the constructor's ProfileColumns
  std::vector<Column> columns_;
  std::vector<PendingProfile> pending_;
  std::vector<std::pair<std::string, std::string>> copied_;  // Location, File
  IndexFlags flags_;
  LocationChecks locations_;
  ProfileLetters letters_;
  char indexedLetter_ = 'Y';
  PackedDate today_ = 0;
  // The streaming load.
  const LoadInput* input_ = nullptr;
  size_t numberField_ = kNone;  // the file's DocNumber field
  uint64_t highestGiven_ = 0;   // the highest DocNumber the file gives
  uint64_t nextNumber_ = 0;     // the next number to give a row without one (0: draw)
  PendingProfile row_;
};

}  // namespace

std::unique_ptr<TableCodec> MakeProfilesCodec() { return std::make_unique<ProfilesCodec>(); }

std::vector<Column> ProfileRecordColumns() {
  size_t comment = 0;
  std::vector<Column> cols = ProfileColumns(&comment);
  cols.erase(cols.begin() + static_cast<long>(comment));
  return cols;
}
