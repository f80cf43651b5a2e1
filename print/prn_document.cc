// What QLPrnPro prints for one document of the list.
#include <cstdio>
#include <string>

#include "lib/console/console.h"
#include "lib/engine/charset.h"
#include "qlwin/layout/control.h"
#include "lib/report/report.h"
#include "print/actlog.h"
#include "print/comment.h"
#include "print/prn_page.h"
#include "print/prn_program.h"
#include "print/prn_run.h"
#include "print/prn_texts.h"
#include "print/summary.h"
#include "print/verhist.h"

namespace {
// The one-line identification printed instead of the page under /nopro.
void PrintIdentification(const ProfileRecord& profile) {
  const PageTexts& t = GetPageTexts();
  char code[layout::control::kDatasetCode.width];
  layout::GetText(g_run.control, layout::control::kDatasetCode, code, sizeof code);
  std::string line = t.dataset + ": " + code + "  " + t.documentNumber + ": " +
                     std::to_string(ProfileDocNumber(profile));
  char native[kPageRowBytes * 3 + 1];
  std::snprintf(native, sizeof native, "%s", line.c_str());
  ConvertText(kToNative, native, sizeof native);
  CenterPrintf(g_run.out, "%s", native);
  FilePrintf(g_run.out, "\n");
}
}  // namespace

int PrnDocument(ProfileRecord* profile, void*) {
  // With /stat the walk has just written "Doc: n" on the screen and left the
  // cursor behind it; output to the screen would run on from there (a
  // summary line would break at column 80). The status line is blanked and
  // the document starts at column 0 of that row.
  if (g_program.stat && IsScreenStream(g_run.out)) StatusMsg(kStatusReturn, "%s", "");
  if (g_prn.summary()) {
    // The list has just read the profile: it is summarised as read.
    PrnSum(0, profile, g_run.control, g_run.out, g_run.err);
    if (g_prn.comm) PrnComment(*profile);
    return 0;
  }
  if (!g_run.firstDocument) FilePrintf(g_run.out, "\f");
  g_run.firstDocument = false;
  if (!g_prn.nopro) {
    FilePrintf(g_run.out, "\n");
    PrnPage(*profile);
  } else {
    PrintIdentification(*profile);
  }
  DocNumber doc = ProfileDocNumber(*profile);
  if (g_prn.act) PrnActLog(doc);
  if (g_prn.comm) PrnComment(*profile);
  if (g_prn.vers && VersionsFlagIsYes()) PrnVerHist(doc);
  return 0;
}
