#include "fixloc/fix_document.h"

#include <cstring>
#include <string>

#include "change/replace/first_occurrence.h"
#include "fixloc/fix_state.h"
#include "lib/console/console.h"
#include "lib/docfiles/docfiles.h"
#include "lib/engine/dataset.h"
#include "lib/engine/qlwin.h"
#include "lib/report/report.h"

namespace {

namespace lp = layout::profile;

bool SameText(const ProfileRecord& a, const ProfileRecord& b, layout::Field f) {
  return std::strncmp(ProfileText(a, f), ProfileText(b, f), f.width) == 0;
}

int WriteProfile(const ProfileRecord& asRead, const ProfileRecord& changed) {
  int rc = QL_update(kTabProfile, asRead.bytes, changed.bytes);
  if (rc == 0) return kDone;
  LogMsg(g_fixRun.err, "ERROR updating profile %ld in dataset.",
         static_cast<long>(ProfileDocNumber(changed)));
  ReportEngError(rc, g_fixRun.err);
  return kFailed;
}

}  // namespace

int ReplaceLocation(ProfileRecord* profile) {
  const ProfileRecord asRead = *profile;
  char* location = ProfileText(*profile, lp::kLocation);
  bool applied = false;
  const LocationPairTable& table = g_fixRun.pairs;
  for (int i = 0; i < table.count; ++i) {
    const LocationPair& pair = table.pair[i];
    if (g_fix.debug) {
      PrintMsg("\nChgStrFld: cur: %s ", NativeCopy(location));
      PrintMsg("from: %s ", NativeCopy(pair.from));
      PrintMsg("to: %s\n", NativeCopy(pair.to));
    }
    if (ReplaceFirstOccurrence(location, lp::kLocation.width, pair.from, pair.to)) applied = true;
  }
  if (!applied) return kDone;
  if (WriteProfile(asRead, *profile) != kDone) return kFailed;
  Stream* log = g_fixRun.success;
  LogMsg(log, "Doc Number: %ld", static_cast<long>(ProfileDocNumber(*profile)));
  LogMsg(log, "  Old Profile Loc: %s", NativeCopy(ProfileText(asRead, lp::kLocation)));
  LogMsg(log, "  New Profile Loc: %s", NativeCopy(location));
  return kDone;
}

int RebuildPath(ProfileRecord* profile) {
  const ProfileRecord asRead = *profile;
  DocNumber doc = ProfileDocNumber(*profile);
  Stream* err = g_fixRun.err;
  if (int rc = EngBuildDocPath(profile->bytes); rc != 0) {
    LogMsg(err, "Unable to build new path for document %lu.", static_cast<unsigned long>(doc));
    ReportEngError(rc, err);
    *profile = asRead;
    return kFailed;
  }
  if (SameText(asRead, *profile, lp::kLocation) && SameText(asRead, *profile, lp::kFile))
    return kDone;

  const char* location = ProfileText(*profile, lp::kLocation);
  const char* file = ProfileText(*profile, lp::kFile);
  int version = layout::GetU16(profile->bytes, lp::kVersionNumber);
  if (OamFileInfo(doc, version, location, file, nullptr, err) != kDone) {
    if (g_fix.debug)
      PrintMsg("\n File %s%s did not Exists, calling UpdPro() (move files)\n",
               NativeCopy(location), NativeCopy(file));
    int options = g_fix.stat ? kUpdProShowMoves : 0;
    if (UpdPro(asRead, *profile, options, err) != kDone) {
      LogMsg(err, "Profile for Doc %ld not modified.", static_cast<long>(doc));
      return kFailed;
    }
  } else {
    if (g_fix.debug)
      PrintMsg("\n File %s%s Exists, calling QL_update().\n", NativeCopy(location),
               NativeCopy(file));
    if (WriteProfile(asRead, *profile) != kDone) return kFailed;
  }
  Stream* log = g_fixRun.success;
  LogMsg(log, "Path for Document %ld rebuilt according to the control file.",
         static_cast<long>(doc));
  LogMsg(log, "  Old Profile path: %s%s", NativeCopy(ProfileText(asRead, lp::kLocation)),
         NativeCopy(ProfileText(asRead, lp::kFile)));
  LogMsg(log, "  New Profile path: %s%s", NativeCopy(ProfileText(*profile, lp::kLocation)),
         NativeCopy(ProfileText(*profile, lp::kFile)));
  return kDone;
}

int FixDocument(ProfileRecord* profile, void*) {
  if (g_fixRun.pairs.count > 0)
    ReplaceLocation(profile);
  else
    RebuildPath(profile);
  return 0;
}
