/*
 * Walks the version records of one document and prints them as its history. ForEachVer finds the
 * first record by key and hands each one in turn to a routine; PrnVerHist prints the headings and
 * then runs the walk with PrintVersion. The output stream and the control record for the date
 * format come from g_run, so g_run must be set up before PrnVerHist is called.
 */
#include "print/verhist.h"

#include <cstdio>
#include <string>

#include "lib/console/console.h"
#include "lib/engine/charset.h"
#include "qlwin/layout/version.h"
#include "qlwin/qlwin.h"
#include "lib/profile/dates.h"
#include "lib/profile/custom_fields.h"
#include "lib/report/report.h"
#include "print/prn_run.h"
#include "print/prn_texts.h"
#include "print/text_columns.h"

namespace lv = layout::version;

int ForEachVer(DocNumber doc, int stopVersion, int flags, VersionRoutine routine,
               void* a, void* b) {
  unsigned char rec[lv::kSize] = {};
  // rec is both search key and record buffer: the key is built in it, and the record found is then
  // read from it.
  layout::PutU32(rec, lv::kDocNumber, doc);
  layout::PutU16(rec, lv::kVersion, 1);
  int rc = EngGetEqual(kTabVersion, 1, rec);
  // Without a version 1 the walk starts at the document's first record.
  if (rc != 0) rc = EngGetGreater(kTabVersion, rec);
  // The tests come before the routine, so the record of stopVersion is not passed on. Any nonzero
  // engine result also ends the walk, and the return is then 0.
  while (rc == 0 && layout::GetU32(rec, lv::kDocNumber) == doc &&
         layout::GetU16(rec, lv::kVersion) != stopVersion) {
    if (flags & kVerCheckAbort) CheckAbort();
    if (flags & kVerShowStatus)
      StatusMsg(0, "Doc: %8lu Ver: %3d", static_cast<unsigned long>(doc),
                layout::GetU16(rec, lv::kVersion));
    int result = routine(rec, a, b);
    if (result != 0) return result;
    rc = EngGetNext(kTabVersion, 1, rec);
  }
  return 0;
}

namespace {
int PrintVersion(const unsigned char* rec, void*, void*) {
  char date[80];
  FormatDate(layout::GetU32(rec, lv::kDate), DatasetDateFormat(g_run.control),
             date, sizeof date, RunDateWords());
  char user[lv::kUser.width], file[lv::kFile.width], desc[lv::kDescription.width];
  layout::GetText(rec, lv::kUser, user, sizeof user);
  layout::GetText(rec, lv::kFile, file, sizeof file);
  layout::GetText(rec, lv::kDescription, desc, sizeof desc);
  char number[16];
  std::snprintf(number, sizeof number, "%3d ", layout::GetU16(rec, lv::kVersion));
  std::string line = number;
  AppendColumn(line, date, 12, false);
  line += ' ';
  AppendColumn(line, NativeCopy(user).c_str(), 9, false);
  line += "  ";
  line += NativeCopy(file).c_str();
  line += "\n       ";
  line += NativeCopy(desc).c_str();
  line += '\n';
  FilePrintf(g_run.out, "%s", line.c_str());
  // Zero keeps the walk going.
  return 0;
}
}  // namespace

void PrnVerHist(DocNumber doc) {
  std::string ver = ReadString(256, true), date = ReadString(259, true),
              user = ReadString(258, true), file = ReadString(257, true),
              desc = ReadString(260, true);
  FilePrintf(g_run.out, "\n");
  CenterPrintf(g_run.out, "Version History");
  FilePrintf(g_run.out, "\n\n%s %s         %s       %s/%s\n", ver.c_str(),
             date.c_str(), user.c_str(), file.c_str(), desc.c_str());
  // The walk starts at version 1 or above and goes up, so stop version 0 lets it run to the
  // document's last record.
  ForEachVer(doc, 0, kVerCheckAbort, PrintVersion, nullptr, nullptr);
}
