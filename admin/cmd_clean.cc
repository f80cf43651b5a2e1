// QLAdmin clean DIR [--dry-run] [--min-age SECONDS]: removes the stray files
// of the storage (files no profile or version record names, as QLAdmin check
// lists them). Each removal goes through the engine's delete, which looks
// the file up again and never takes a file that a record names.
//
// A program that is moving files right now has copies that its records will
// name only at its next commit: files changed in the last --min-age seconds
// (default 600) are listed and left alone. --dry-run only lists.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "admin/admin_dataset.h"
#include "admin/commands.h"
#include "qlwin/qlwin_admin.h"

namespace {

constexpr long kDefaultMinAge = 600;

struct Stray {
  std::string path;  // as on disk
  std::string why;
};

void Collect(void* ctx, const char* path, const char* why) {
  static_cast<std::vector<Stray>*>(ctx)->push_back({path, why});
}

int Usage() {
  std::fprintf(stderr, "usage: QLAdmin clean DIR [--dry-run] [--min-age SECONDS]\n");
  return kAdminRefused;
}

}  // namespace

int CmdClean(const AdminArgs& args) {
  std::string dir;
  bool dry = false;
  long min_age = kDefaultMinAge;
  for (size_t i = 0; i < args.words.size(); ++i) {
    const std::string& w = args.words[i];
    if (w == "--dry-run") {
      dry = true;
    } else if (w == "--min-age" && i + 1 < args.words.size()) {
      const std::string& v = args.words[++i];
      char* end = nullptr;
      errno = 0;
      min_age = std::strtol(v.c_str(), &end, 10);
      if (v.empty() || *end != '\0' || errno != 0 || min_age < 0) return Usage();
    } else if (dir.empty() && w.rfind("--", 0) != 0) {
      dir = w;
    } else {
      return Usage();
    }
  }
  if (dir.empty()) return Usage();
  AdminContext ctx;
  if (int rc = OpenForCommand(args, dir, &ctx)) return rc;
  std::vector<Stray> strays;
  int found = EngListStrayFiles(Collect, &strays);
  if (found < 0) {
    std::fprintf(stderr, "QLAdmin: the stray files could not be listed: %s\n",
                 EngineErrorText(found).c_str());
    CloseAdminDataset();
    return kAdminNoDataset;
  }
  long removed = 0, kept = 0, failed = 0;
  const time_t now = std::time(nullptr);
  for (const Stray& s : strays) {
    std::string shown = ToNative(s.path.c_str(), s.path.size() + 1);
    struct stat st;
    if (lstat(s.path.c_str(), &st) == 0 && now - st.st_ctime < min_age) {
      std::printf("kept %s (%s; changed %lds ago, a run may still be writing it)\n", shown.c_str(),
                  s.why.c_str(), static_cast<long>(now - st.st_ctime));
      ++kept;
      continue;
    }
    if (dry) {
      std::printf("would remove %s (%s)\n", shown.c_str(), s.why.c_str());
      continue;
    }
    size_t slash = s.path.rfind('/');
    std::string location = s.path.substr(0, slash + 1), file = s.path.substr(slash + 1);
    OamPathPair pair{location.c_str(), file.c_str()};
    int rc = EngCallOam(kOamDelete, 0, 0, &pair, "QLAdmin", 1);
    if (rc == 0) {
      std::printf("removed %s (%s)\n", shown.c_str(), s.why.c_str());
      ++removed;
    } else {
      std::printf("not removed %s: %s\n", shown.c_str(), EngineErrorText(rc).c_str());
      ++failed;
    }
  }
  int close = CloseAdminDataset();
  if (dry)
    std::fprintf(stderr, "%s: %d stray file%s (nothing removed)\n", dir.c_str(), found,
                 found == 1 ? "" : "s");
  else
    std::fprintf(stderr, "%s: %ld stray file%s removed, %ld kept, %ld not removed\n", dir.c_str(),
                 removed, removed == 1 ? "" : "s", kept, failed);
  if (close != 0) return kAdminNoDataset;
  return failed > 0 ? kAdminProblems : kAdminOk;
}
