#include "fixloc/fix_document.h"

#include <cstring>
#include <string>

#include "lib/replace/first_occurrence.h"
#include "fixloc/fix_state.h"
#include "lib/console/console.h"
#include "lib/docfiles/docfiles.h"
#include "lib/engine/dataset.h"
#include "qlwin/qlwin.h"
#include "lib/report/report.h"

namespace {

namespace lp = layout::profile;

int WriteProfile(const ProfileRecord& asRead, const ProfileRecord& changed) {
  int rc = UpdateRecord(kTabProfile, asRead.bytes, changed.bytes);
  if (rc == 0) return kDone;
  LogMsg(g_program.err, "ERROR updating profile %ld in dataset.",
         static_cast<long>(ProfileDocNumber(changed)));
  ReportEngError(rc, g_program.err);
  return kFailed;
}

}  // namespace

Outcome ReplaceLocation(ProfileRecord* profile) {
  const ProfileRecord asRead = *profile;
  char* location = ProfileText(*profile, lp::kLocation);
  // The pairs work on a scratch copy with room for every pair's growth: a
  // Location cut to its field would name a directory the file is not in.
  const LocationPairTable& table = g_fixRun.pairs;
  std::string edited(lp::kLocation.width + kMaxLocationPairs * (kPairTextSize - 1), '\0');
  std::memcpy(edited.data(), location, strnlen(location, lp::kLocation.width - 1));
  bool applied = false;
  for (int i = 0; i < table.count; ++i) {
    const LocationPair& pair = table.pair[i];
    if (g_program.debug) {
      std::string current(edited.c_str());
      if (current.size() < kNativeCopyChars)
        PrintMsg("\nChgStrFld: cur: %s ", NativeCopy(current.c_str()).c_str());
      else
        PrintMsg("\nChgStrFld: cur: %s ", "(string is too long to convert to Native format)");
      PrintMsg("from: %s ", NativeCopy(pair.from).c_str());
      PrintMsg("to: %s\n", NativeCopy(pair.to).c_str());
    }
    if (ReplaceFirstOccurrence(edited.data(), edited.size(), pair.from, pair.to)) applied = true;
  }
  if (!applied) return Outcome::kUnchanged;
  if (std::strlen(edited.c_str()) > lp::kLocation.width - 1) {
    LogMsg(g_program.err,
           "Location of document %ld not changed: the new Location would be longer than %d "
           "characters.",
           static_cast<long>(ProfileDocNumber(*profile)),
           static_cast<int>(lp::kLocation.width - 1));
    return Outcome::kFailed;
  }
  // A Location edited to a place outside the storage (or to a relative one)
  // would let the document's files be read from anywhere: refused.
  if (!OamLocationInStorage(ProfileDocNumber(*profile),
                            layout::GetU16(profile->bytes, lp::kVersionNumber), edited.c_str())) {
    LogMsg(g_program.err,
           "Location of document %ld not changed: the new Location %s is outside the dataset's "
           "storage.",
           static_cast<long>(ProfileDocNumber(*profile)), NativeCopy(edited.c_str()).c_str());
    return Outcome::kFailed;
  }
  PutFieldText(location, lp::kLocation.width, edited.c_str());
  if (WriteProfile(asRead, *profile) != kDone) return Outcome::kFailed;
  Stream* log = g_program.success;
  LogMsg(log, "Doc Number: %ld", static_cast<long>(ProfileDocNumber(*profile)));
  LogMsg(log, "  Old Profile Loc: %s", NativeCopy(ProfileText(asRead, lp::kLocation)).c_str());
  LogMsg(log, "  New Profile Loc: %s", NativeCopy(location).c_str());
  return Outcome::kDone;
}

Outcome RebuildPath(ProfileRecord* profile) {
  // The build changes Location and File alone: they are kept aside, and
  // the whole profile as read is put together again only when it is
  // written (most documents of a run are already right).
  char oldLocation[lp::kLocation.width], oldFile[lp::kFile.width];
  std::memcpy(oldLocation, ProfileText(*profile, lp::kLocation), sizeof oldLocation);
  std::memcpy(oldFile, ProfileText(*profile, lp::kFile), sizeof oldFile);
  auto putBack = [&](ProfileRecord& p) {
    std::memcpy(ProfileText(p, lp::kLocation), oldLocation, sizeof oldLocation);
    std::memcpy(ProfileText(p, lp::kFile), oldFile, sizeof oldFile);
  };
  DocNumber doc = ProfileDocNumber(*profile);
  Stream* err = g_program.err;
  if (int rc = EngBuildDocPath(profile->bytes); rc != 0) {
    LogMsg(err, "Unable to build new path for document %lu.", static_cast<unsigned long>(doc));
    ReportEngError(rc, err);
    putBack(*profile);
    return Outcome::kFailed;
  }
  if (std::strncmp(oldLocation, ProfileText(*profile, lp::kLocation), sizeof oldLocation) == 0 &&
      std::strncmp(oldFile, ProfileText(*profile, lp::kFile), sizeof oldFile) == 0)
    return Outcome::kUnchanged;
  ProfileRecord asRead = *profile;
  putBack(asRead);

  const char* location = ProfileText(*profile, lp::kLocation);
  const char* file = ProfileText(*profile, lp::kFile);
  int version = layout::GetU16(profile->bytes, lp::kVersionNumber);
  const bool there = OamFileInfo(doc, version, location, file, nullptr, err) == kDone;
  // A file at the rebuilt place while the old one is still in its place is
  // most often this program's own copy from a run that was cut short: UpdPro
  // takes it when it has the old file's bytes (and moves the older
  // versions), and refuses a different file. Only a file moved there by
  // hand, with nothing left at the old place, gets just the profile written.
  const bool oldThere =
      there && OamFileInfo(doc, version, ProfileText(asRead, lp::kLocation),
                           ProfileText(asRead, lp::kFile), nullptr, nullptr) == kDone;
  if (!there || oldThere) {
    if (g_program.debug)
      PrintMsg(there ? "\n File %s%s Exists, the old one too, calling UpdPro() (move files)\n"
                     : "\n File %s%s did not Exists, calling UpdPro() (move files)\n",
               NativeCopy(location).c_str(), NativeCopy(file).c_str());
    int options = g_program.stat ? kUpdProShowMoves : 0;
    if (UpdPro(asRead, *profile, options, err) != kDone) {
      LogMsg(err, "Profile for Doc %ld not modified.", static_cast<long>(doc));
      return Outcome::kFailed;
    }
  } else {
    if (g_program.debug)
      PrintMsg("\n File %s%s Exists, calling QL_update().\n", NativeCopy(location).c_str(),
               NativeCopy(file).c_str());
    if (WriteProfile(asRead, *profile) != kDone) return Outcome::kFailed;
  }
  Stream* log = g_program.success;
  LogMsg(log, "Path for Document %ld rebuilt according to the control file.",
         static_cast<long>(doc));
  LogMsg(log, "  Old Profile path: %s%s", NativeCopy(ProfileText(asRead, lp::kLocation)).c_str(),
         NativeCopy(ProfileText(asRead, lp::kFile)).c_str());
  LogMsg(log, "  New Profile path: %s%s", NativeCopy(ProfileText(*profile, lp::kLocation)).c_str(),
         NativeCopy(ProfileText(*profile, lp::kFile)).c_str());
  return Outcome::kDone;
}

int FixDocument(ProfileRecord* profile, void*) {
  CountOutcome(g_fixRun.pairs.count > 0 ? ReplaceLocation(profile) : RebuildPath(profile));
  return 0;
}
