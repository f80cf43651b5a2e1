/*
 * Prints the activity log of a document: PrnActLog writes the title and headings, then reads the
 * activity table in key order and prints what ActivityLine makes of each record. Headings and
 * lines are built separately from the same widths and gaps (18, 7, 8, 5, 30), so a change in one
 * needs the same change in the other. One reading of the versions flag governs both.
 */
#include "print/actlog.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "lib/console/console.h"
#include "lib/engine/charset.h"
#include "qlwin/layout/activity.h"
#include "qlwin/qlwin.h"
#include "lib/profile/custom_fields.h"
#include "lib/report/report.h"
#include "print/prn_run.h"
#include "print/prn_texts.h"
#include "print/text_columns.h"

namespace la = layout::activity;

std::string ActivityLine(const unsigned char* rec, bool versions,
                         const char* dateFormat, const DateWords& words) {
  // Times are shown in the local time of the process (its TZ setting, else
  // the system's zone).
  std::time_t t = static_cast<std::time_t>(layout::GetU32(rec, la::kTime));
  std::tm tm{};
  localtime_r(&t, &tm);
  char when[96];
  // FormatDate may fill 80 of the 96 bytes, which leaves room for the time: a space, five
  // characters and the terminator.
  FormatDate(MakeDate(tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900), dateFormat,
             when, 80, words);
  size_t len = std::strlen(when);
  std::snprintf(when + len, sizeof when - len, " %02d:%02d", tm.tm_hour, tm.tm_min);

  char user[la::kUser.width], text[la::kText.width];
  layout::GetText(rec, la::kUser, user, sizeof user);
  layout::GetText(rec, la::kText, text, sizeof text);
  std::string line;
  AppendColumn(line, when, 18, true);
  line += "       ";
  AppendColumn(line, NativeCopy(user).c_str(), 8, true);
  line += "     ";
  AppendColumn(line, NativeCopy(text).c_str(), 30, true);
  if (versions) {
    char number[16];
    std::snprintf(number, sizeof number, "   %3d", layout::GetU16(rec, la::kVersion));
    line += number;
  }
  return line;
}

void PrnActLog(DocNumber doc) {
  bool versions = VersionsFlagIsYes();
  std::string title = ReadString(2012, true), date = ReadString(277, true),
              activity = ReadString(279, true), user = ReadString(278, true),
              version = versions ? ReadString(284, true) : std::string();
  FilePrintf(g_run.out, "\n");
  CenterPrintf(g_run.out, "%s", title.c_str());
  std::string heading = "\n\n";
  AppendColumn(heading, date.c_str(), 18, true);
  heading += "       ";
  AppendColumn(heading, user.c_str(), 8, true);
  heading += "     ";
  AppendColumn(heading, activity.c_str(), 30, true);
  heading += ' ';
  AppendColumn(heading, version.c_str(), 8, true);
  heading += '\n';
  FilePrintf(g_run.out, "%s", heading.c_str());

  // Only the document number is set, the rest of the key is zero. Without an exact match
  // EngGetGreater takes the next higher key, which may belong to another document, so the loop
  // compares the number before printing.
  unsigned char rec[la::kSize] = {};
  layout::PutU32(rec, la::kDocNumber, doc);
  int rc = EngGetEqual(kTabActivity, 1, rec);
  if (rc != 0) rc = EngGetGreater(kTabActivity, rec);
  const char* format = DatasetDateFormat(g_run.control);
  while (rc == 0 && layout::GetU32(rec, la::kDocNumber) == doc) {
    CheckAbort();
    FilePrintf(g_run.out, "%s\n",
               ActivityLine(rec, versions, format, RunDateWords()).c_str());
    rc = EngGetNext(kTabActivity, 1, rec);
  }
}
