// The comments table: one row per document that has a comment.
#include <set>

#include "admin/table_codec.h"
#include "admin/tables.h"
#include "qlwin/layout/profile.h"
#include "qlwin/qlwin.h"
#include "qlwin/qlwin_admin.h"
#include "lib/profile/field_table.h"

namespace {

// Loads in two steps: Prepare turns the rows into pairs of document number and internal text, and
// Store writes those pairs without checking them again.
class CommentsCodec : public TableCodec {
 public:
  const char* Name() const override { return "comments"; }
  std::vector<std::string> Columns() const override { return {"DocNumber", "text"}; }
  std::vector<std::string> RequiredColumns() const override { return {"DocNumber", "text"}; }

  int Dump(const AdminContext&, std::ostream& out, std::string*) override {
    uint32_t doc = 0;
    std::vector<char> text(kCommentBytes);
    // doc is both the place to go on from and the number found, so each call moves past the
    // comment just written out, starting from 0.
    while (EngNextComment(doc, &doc, text.data(), text.size()) == 0)
      WriteCsvRow(out, {std::to_string(doc), ToNative(text.data(), text.size())});
    return 0;
  }

  int Prepare(const AdminContext&, const std::vector<LoadRow>& rows,
              std::string* error) override {
    // Drops the pairs of an earlier call, which Store would otherwise write again.
    comments_.clear();
    std::set<uint32_t> seen;
    for (const LoadRow& row : rows) {
      uint64_t doc;
      std::string why, text;
      // The UINT32_MAX limit is what makes the later casts to 32 bits lossless.
      if (!ParseUnsigned(row.cells[0], UINT32_MAX, &doc, &why)) {
        *error = CellError(row.line, "DocNumber", row.cells[0], why);
        return 200;
      }
      unsigned char profile[layout::profile::kSize] = {};
      // Only the document number is set, as the search key; the profile read back is used for
      // nothing but proof that the document exists.
      layout::PutU32(profile, layout::profile::kDocNumber, static_cast<uint32_t>(doc));
      if (EngGetEqual(kTabProfile, 1, profile) != 0) {
        *error = CellError(row.line, "DocNumber", row.cells[0], "is not a document of the dataset");
        return 200;
      }
      // The set holds numbers, not cell text, so a document spelt in two ways is still caught.
      if (!seen.insert(static_cast<uint32_t>(doc)).second) {
        *error = CellError(row.line, "DocNumber", row.cells[0], "repeats an earlier row");
        return 200;
      }
      // Converting here refuses a text that does not fit before Store has written anything. The
      // message leaves the value out, since a comment can be long.
      if (!ToInternal(row.cells[1], kCommentBytes, &text, &why)) {
        *error = CellError(row.line, "text", "", why);
        return 200;
      }
      comments_.push_back({static_cast<uint32_t>(doc), text});
    }
    return 0;
  }

  int Store(const AdminContext&, long* stored, std::string* error) override {
    for (const auto& [doc, text] : comments_) {
      int rc = EngRawPutComment(doc, text.c_str());
      if (rc != 0) {
        *error = "writing the comment of document " + std::to_string(doc) + ": " +
                 EngineErrorText(rc);
        return 200;
      }
      // After a failure *stored has grown by the comments written before it.
      ++*stored;
    }
    return 0;
  }

 private:
  std::vector<std::pair<uint32_t, std::string>> comments_;
};

}  // namespace

std::unique_ptr<TableCodec> MakeCommentsCodec() { return std::make_unique<CommentsCodec>(); }
