/*
 * Prints a heading line and a two-line summary of one document to a console stream. PrnSumHead
 * pads and cuts its headings to fixed widths, and PrnSum lays out its first line in the same
 * columns, so a width changed in one must be changed in the other. PrnSum takes the record from
 * the engine or from its caller. Both functions collect the whole text in a string before a single
 * FilePrintf.
 */
#include "print/summary.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "lib/engine/dataset.h"
#include "qlwin/layout/profile.h"
#include "lib/profile/profile.h"
#include "lib/report/report.h"
#include "print/prn_texts.h"
#include "print/text_columns.h"

namespace lp = layout::profile;

namespace {
struct Heading {
  int string;
  int width;
};
// With the blank after it, each width but the last matches a column of PrnSum: 9 + 1 is the
// number's 8 + 2, 13 + 1 the date's 12 + 2, and 11 + 1 custom field 1's 10 + 2.
constexpr Heading kHeadings[] = {{2221, 9}, {2342, 13}, {2343, 9}, {2222, 9},
                                 {2344, 9}, {2345, 11}, {2346, 11}};

void AppendField(std::string& line, const ProfileRecord& p, layout::Field f,
                 int width) {
  char value[kNativeCopyChars];
  layout::GetText(p.bytes, f, value, sizeof value);
  // Not cut: a value longer than its column pushes the rest of the line to the right.
  AppendColumn(line, NativeCopy(value).c_str(), width, false);
}
}  // namespace

int PrnSumHead(const unsigned char* control, Stream* out, Stream* err) {
  (void)control;  // the headings come from the strings file alone
  if (out == nullptr) {
    LogMsg(err, "Nowhere to print header!");
    return kFailed;
  }
  std::string line;
  for (const Heading& h : kHeadings) {
    char text[241];  // 80 characters, native
    GetStr(h.string, kStrNative, text, sizeof text, "", out);
    AppendColumn(line, text, h.width, true);
    line += ' ';
  }
  line += '\n';
  FilePrintf(out, "%s", line.c_str());
  return kDone;
}

int PrnSum(DocNumber doc, ProfileRecord* profile, const unsigned char* control,
           Stream* out, Stream* err) {
  if (doc == 0 && profile == nullptr) {
    LogMsg(err, "No document specified to display!");
    return kFailed;
  }
  if (out == nullptr) {
    LogMsg(err, "Nowhere to show profile information!");
    return kFailed;
  }
  if (control == nullptr) control = ReadControl();
  ProfileRecord read;
  const ProfileRecord* p = profile;
  if (doc != 0) {
    // The read goes into a local record, so a failed one does not touch the caller's profile.
    if (ReadProfile(doc, read.bytes, nullptr) != 0) {
      LogMsg(err, "Could not find document #%lu", static_cast<unsigned long>(doc));
      return kFailed;
    }
    if (profile != nullptr) std::memcpy(profile, &read, sizeof read);
    p = &read;
  }

  char date[80], custom1[256], custom2[256];
  FormatDate(layout::GetU32(p->bytes, lp::kDateCreated), DatasetDateFormat(control),
             date, sizeof date, RunDateWords());
  FormatCustomValue(custom1, sizeof custom1, 1,
                    layout::FieldPtr(p->bytes, lp::Custom(1)), control, err);
  FormatCustomValue(custom2, sizeof custom2, 2,
                    layout::FieldPtr(p->bytes, lp::Custom(2)), control, err);

  char number[24];
  std::snprintf(number, sizeof number, "%8lu  ",
                static_cast<unsigned long>(ProfileDocNumber(*p)));
  std::string line = number;
  AppendColumn(line, date, 12, false);
  line += "  ";
  AppendField(line, *p, lp::kAuthor, 8);
  line += "  ";
  AppendField(line, *p, lp::kType, 8);
  line += "  ";
  AppendField(line, *p, lp::kApplication, 8);
  line += "  ";
  AppendColumn(line, custom1, 10, false);
  line += "  ";
  // The last column of its line, so it needs no padding.
  line += custom2;
  line += "\n    ";
  char name[lp::kName.width];
  layout::GetText(p->bytes, lp::kName, name, sizeof name);
  line += NativeCopy(name).c_str();
  line += "\n";
  FilePrintf(out, "%s", line.c_str());
  return kDone;
}
