// QLAdmin check DIR: the engine's own checks (keys against records, files
// in storage, the text index) and the agreement between tables: version
// records against their profiles' VersionNumber and File, comments and
// activity of documents that exist, users' screens. One line per problem;
// exit code 0 only when there is none. Stray files in the storage (files no
// profile or version names: copies of undone work, old files whose removal
// a crash cut short) harm no document: they are listed as notes ("note: "
// lines), which do not count as problems; QLAdmin clean removes them.
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "admin/admin_dataset.h"
#include "admin/commands.h"
#include "admin/table_codec.h"
#include "qlwin/layout/activity.h"
#include "qlwin/layout/profile.h"
#include "qlwin/layout/screen.h"
#include "qlwin/layout/user.h"
#include "qlwin/layout/version.h"
#include "qlwin/qlwin_admin.h"

namespace {

namespace lp = layout::profile;
namespace lv = layout::version;

// The engine's activity text for a deleted profile: its history may outlive it.
constexpr const char* kDeletedActivity = "Profile deleted";

struct Checker {
  long problems = 0;
  long notes = 0;
  void Report(const std::string& text) {
    std::printf("%s\n", text.c_str());
    ++problems;
  }
  static void EngineReport(void* ctx, const char* text) {
    static_cast<Checker*>(ctx)->Report(text);
  }
  static void StrayNote(void* ctx, const char* path, const char* why) {
    std::printf("note: stray file %s (%s)\n", ToNative(path, std::strlen(path) + 1).c_str(), why);
    ++static_cast<Checker*>(ctx)->notes;
  }
};

struct ProfileFacts {
  uint16_t version;
  std::string file;  // internal
  bool currentRecord = false;
};

int CheckTables(Checker* check) {
  std::map<uint32_t, ProfileFacts> profiles;
  int rc = WalkTable(kTabProfile, 1, lp::kSize, [&](const unsigned char* rec) {
    profiles[layout::GetU32(rec, lp::kDocNumber)] =
        ProfileFacts{layout::GetU16(rec, lp::kVersionNumber),
                     layout::TextString(rec, lp::kFile)};
    return 0;
  });
  if (rc != 0) return rc;

  rc = WalkTable(kTabVersion, 1, lv::kSize, [&](const unsigned char* rec) {
    uint32_t doc = layout::GetU32(rec, lv::kDocNumber);
    uint16_t v = layout::GetU16(rec, lv::kVersion);
    std::string what = "version " + std::to_string(v) + " of document " + std::to_string(doc);
    auto it = profiles.find(doc);
    if (it == profiles.end()) {
      check->Report(what + ": the document does not exist");
    } else if (v == 0 || v > it->second.version) {
      check->Report(what + ": the document's VersionNumber is " +
                    std::to_string(it->second.version));
    } else if (v == it->second.version) {
      it->second.currentRecord = true;
      std::string file(layout::FieldPtr(rec, lv::kFile), layout::TextLen(rec, lv::kFile));
      if (file != it->second.file)
        check->Report(what + ": its file " + ToNative(file.c_str(), file.size() + 1) +
                      " is not the document's File " +
                      ToNative(it->second.file.c_str(), it->second.file.size() + 1));
    }
    return 0;
  });
  if (rc != 0) return rc;
  // A document past its first version keeps the record of its current one.
  for (const auto& [doc, facts] : profiles)
    if (facts.version >= 2 && !facts.currentRecord)
      check->Report("document " + std::to_string(doc) + ": no version record of its current version " +
                    std::to_string(facts.version));

  uint32_t doc = 0;
  std::vector<char> text(4096);
  while (EngNextComment(doc, &doc, text.data(), text.size()) == 0)
    if (!profiles.count(doc))
      check->Report("comment of document " + std::to_string(doc) + ": the document does not exist");

  // Activity of a document that is gone is history only when its last
  // record says it was deleted.
  std::map<uint32_t, std::string> lastActivity;
  rc = WalkTable(kTabActivity, 1, layout::activity::kSize, [&](const unsigned char* rec) {
    uint32_t d = layout::GetU32(rec, layout::activity::kDocNumber);
    if (!profiles.count(d))
      lastActivity[d] = layout::TextString(rec, layout::activity::kText);
    return 0;
  });
  if (rc != 0) return rc;
  for (const auto& [d, last] : lastActivity)
    if (last != kDeletedActivity)
      check->Report("activity of document " + std::to_string(d) +
                    ": the document does not exist and was not deleted");

  std::set<std::string> screens;
  rc = WalkTable(kTabScreen, 1, layout::screen::kSize, [&](const unsigned char* rec) {
    screens.insert(layout::FieldPtr(rec, layout::screen::kCode));
    return 0;
  });
  if (rc != 0) return rc;
  return WalkTable(kTabUser, 1, layout::user::kSize, [&](const unsigned char* rec) {
    std::string screen(layout::FieldPtr(rec, layout::user::kScreen),
                       layout::TextLen(rec, layout::user::kScreen));
    if (!screens.count(screen))
      check->Report("user " + ToNative(layout::FieldPtr(rec, layout::user::kCode), 9) +
                    ": the screen definition '" + ToNative(screen.c_str(), screen.size() + 1) +
                    "' does not exist");
    return 0;
  });
}

}  // namespace

int CmdCheck(const AdminArgs& args) {
  if (args.words.size() != 1) {
    std::fprintf(stderr, "usage: QLAdmin check DIR\n");
    return kAdminRefused;
  }
  AdminContext ctx;
  if (int rc = OpenForCommand(args, args.words[0], &ctx)) return rc;
  Checker check;
  bool ran = EngCheckDataset(Checker::EngineReport, &check) >= 0;
  ran = ran && EngCheckStorage(Checker::EngineReport, &check) >= 0;
  ran = ran && EngListStrayFiles(Checker::StrayNote, &check) >= 0;
  int rc = ran ? CheckTables(&check) : -1;
  if (!ran || rc != 0) {
    std::fprintf(stderr, "QLAdmin: the check could not run: %s\n", EngineErrorText(rc).c_str());
    CloseAdminDataset();
    return kAdminNoDataset;
  }
  CloseAdminDataset();
  std::string notes;
  if (check.notes > 0)
    notes = "; " + std::to_string(check.notes) + " stray file" + (check.notes == 1 ? "" : "s") +
            " (notes; QLAdmin clean removes them)";
  if (check.problems == 0) {
    std::fprintf(stderr, "%s: no problems found%s\n", args.words[0].c_str(), notes.c_str());
    return kAdminOk;
  }
  std::fprintf(stderr, "%s: %ld problem%s found%s\n", args.words[0].c_str(), check.problems,
               check.problems == 1 ? "" : "s", notes.c_str());
  return kAdminProblems;
}
