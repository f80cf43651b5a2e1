// Print fields 0..40 of the profile page: which are shown, their values and
// descriptions, and the page that holds them.
#include "print/prn_page.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "lib/console/console.h"
#include "lib/engine/charset.h"
#include "qlwin/layout/application.h"
#include "qlwin/layout/custom_lookup.h"
#include "qlwin/layout/doctype.h"
#include "qlwin/layout/security.h"
#include "qlwin/qlwin.h"
#include "lib/profile/profile.h"
#include "print/prn_run.h"
#include "print/prn_texts.h"
#include "print/retention.h"
#include "print/screen_layout.h"

namespace lp = layout::profile;
namespace lc = layout::control;

namespace {

constexpr int kFieldSecurity = 2, kFieldVersion = 33, kFieldFileSize = 38,
              kFieldComment = 39, kFieldRetention = 40;
constexpr int kFirstCustomField = 8;  // print fields 8..23: custom 1..16
constexpr int kCommentStartChars = 65;

bool SecurityModeIs(const std::string& letter) {
  return layout::TextIs(g_run.control, lc::kSecurityMode, letter.c_str());
}

std::string Text(const ProfileRecord& p, layout::Field f) {
  return std::string(layout::FieldPtr(p.bytes, f), layout::TextLen(p.bytes, f));
}

std::string Decimal(unsigned long v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%lu", v);
  return buf;
}

// A native text (dates, formatted custom values) in the page's internal
// character set; it never grows.
std::string ToInternal(const char* native) {
  char buf[256];
  std::snprintf(buf, sizeof buf, "%s", native);
  ConvertText(kToInternal, buf, sizeof buf);
  return buf;
}

std::string DateText(PackedDate d) {
  char buf[80];
  FormatDate(d, DatasetDateFormat(g_run.control), buf, sizeof buf,
             RunDateWords());
  return ToInternal(buf);
}

// Field 38: size of the document file, or string 3707 when the file system
// cannot tell.
std::string FileSizeText(const ProfileRecord& p) {
  char path[512];
  JoinDocPath(path, sizeof path, layout::FieldPtr(p.bytes, lp::kLocation),
              layout::FieldPtr(p.bytes, lp::kFile));
  struct stat st;
  if (stat(FileSystemName(path), &st) != 0) return GetPageTexts().notApplicable;
  return Decimal(static_cast<unsigned long>(st.st_size));
}

// Field 39: the first 65 characters of the comment, newlines shown as
// blanks; nothing when the comment cannot be read.
std::string CommentStart(const ProfileRecord& p) {
  char buf[81] = {};
  // The engine keeps size - 1 characters and the end.
  if (EngGetComment(ProfileDocNumber(p), buf, 0, kCommentStartChars + 1) != 0)
    return {};
  for (char* c = buf; *c != '\0'; ++c)
    if (*c == '\n') *c = ' ';
  return buf;
}

// Field 40: the retention due text of the document's type.
std::string RetentionText(const ProfileRecord& p) {
  unsigned char type[layout::doctype::kSize] = {};
  layout::PutText(type, layout::doctype::kCode,
                  Text(p, lp::kType).c_str());
  if (EngGetEqual(kTabDocType, 1, type) != 0) return {};
  const PageTexts& t = GetPageTexts();
  RetentionWords words{t.archiveAction, t.archive, t.remove};
  char action[layout::doctype::kRetentionAction.width + 1];
  layout::GetText(type, layout::doctype::kRetentionAction, action, sizeof action);
  std::string due = RetentionDueText(
      layout::GetU32(p.bytes, lp::kDateRevised),
      layout::GetU16(type, layout::doctype::kRetentionDays), action, words,
      DatasetDateFormat(g_run.control), RunDateWords());
  return ToInternal(due.c_str());
}

bool LabelShown(int field) {
  const PageTexts& t = GetPageTexts();
  if (field == kFieldSecurity && SecurityModeIs(t.noSecurity)) return false;
  if (field == kFieldVersion && VersionsFlagIsNo()) return false;
  return true;
}

// One record of table `table` looked up by `code` (8 characters); the
// text field `what` of it, or "" when there is no such record.
std::string LookUp(int table, const std::string& code, layout::Field what) {
  unsigned char rec[512] = {};  // holds the largest of these records
  std::snprintf(reinterpret_cast<char*>(rec), 9, "%s", code.c_str());
  if (EngGetEqual(table, 1, rec) != 0) return {};
  return std::string(layout::FieldPtr(rec, what), layout::TextLen(rec, what));
}

// The custom-lookup description of custom field n.
std::string CustomDescription(int n, const ProfileRecord& p) {
  // The lookup table of n may be that of another field L (an alias), and
  // the entry may be qualified by the value of a field Q that qualifies L.
  int alias = layout::GetU8(g_run.control, lc::Alias(n));
  int lookup = (alias >= 1 && alias <= lp::kCustomCount) ? alias : n;
  int qualifier = layout::GetU8(g_run.control, lc::Qualifier(lookup));
  if (qualifier > lp::kCustomCount) qualifier = 0;
  namespace cl = layout::custom_lookup;
  unsigned char rec[cl::kSize] = {};
  // The value sought is field n's own: the description stands beside
  // field n and explains the value shown there; L only names the table
  // that field n shares (its alias), whose entries hold values of field n's
  // kind. Field L's value describes another field of the same page.
  std::memcpy(rec + cl::kValue.offset,
              layout::FieldPtr(p.bytes, lp::Custom(n)), cl::kValue.width);
  if (qualifier != 0)
    std::memcpy(rec + cl::kQualifier.offset,
                layout::FieldPtr(p.bytes, lp::Custom(qualifier)),
                cl::kQualifier.width);
  layout::PutU8(rec, cl::kFieldNumber, static_cast<uint8_t>(lookup));
  if (EngGetEqual(kTabCustomLookup, 1, rec) != 0) return {};
  return std::string(layout::FieldPtr(rec, cl::kDescription),
                     layout::TextLen(rec, cl::kDescription));
}

}  // namespace

bool VersionsFlagIsYes() {
  return layout::TextIs(g_run.control, lc::kVersionsFlag, g_run.yes);
}
bool VersionsFlagIsNo() {
  return layout::TextIs(g_run.control, lc::kVersionsFlag, g_run.no);
}

std::string PrintFieldValue(int field, const ProfileRecord& p) {
  const PageTexts& t = GetPageTexts();
  if (field >= kFirstCustomField && field < kFirstCustomField + lp::kCustomCount) {
    int n = field - kFirstCustomField + 1;
    char buf[256];
    FormatCustomValue(buf, sizeof buf, n,
                      layout::FieldPtr(p.bytes, lp::Custom(n)), g_run.control,
                      g_run.err);
    return ToInternal(buf);
  }
  switch (field) {
    case 0: return Decimal(ProfileDocNumber(p));
    case 1: return Text(p, lp::kAuthor);
    case 2: return SecurityModeIs(t.noSecurity) ? std::string() : Text(p, lp::kSecurity);
    case 3: return Text(p, lp::kType);
    case 4: return Text(p, lp::kApplication);
    case 5: return Text(p, lp::kLocation);
    case 6: return Text(p, lp::kFile);
    case 7: return Text(p, lp::kName);
    case 24: return DateText(layout::GetU32(p.bytes, lp::kDateCreated));
    case 25: return Text(p, lp::kCreator);
    case 26: return DateText(layout::GetU32(p.bytes, lp::kDateRevised));
    case 27: return Text(p, lp::kRevisor);
    case 28: return Text(p, lp::kInUse);
    case 29: {
      switch (layout::GetU8(p.bytes, lp::kStatus)) {
        case 'I': return t.statusWords[0];
        case 'E': return t.statusWords[1];
        case 'A': return t.statusWords[2];
        default: return {};
      }
    }
    case 30: return DateText(layout::GetU32(p.bytes, lp::kArcDate));
    case 31: return Text(p, lp::kArcDir);
    case 32:
      return layout::GetU32(p.bytes, lp::kIndexQueueDate) != 0 ? t.queued
                                                              : t.notApplicable;
    case 33:
      return VersionsFlagIsYes()
                 ? Decimal(layout::GetU16(p.bytes, lp::kVersionNumber))
                 : std::string();
    case 34: return Text(p, lp::kEnvironment);
    case 35: return Text(p, lp::kHomeDS);
    case 36: return Decimal(layout::GetU32(p.bytes, lp::kHomeDocNumber));
    case 37:
      return layout::GetU32(p.bytes, lp::kCompoundNumber) != 0 ? g_run.yes : g_run.no;
    case kFieldFileSize: return FileSizeText(p);
    case kFieldComment: return CommentStart(p);
    case kFieldRetention: return RetentionText(p);
    default: return {};
  }
}

std::string FieldDescription(int field, const ProfileRecord& p) {
  if (field >= kFirstCustomField && field < kFirstCustomField + lp::kCustomCount)
    return CustomDescription(field - kFirstCustomField + 1, p);
  namespace lu = layout::user;
  switch (field) {
    case 1: return LookUp(kTabUser, Text(p, lp::kAuthor), lu::kFullName);
    case 2:
      if (!SecurityModeIs(GetPageTexts().groupSecurity)) return {};
      return LookUp(kTabSecurity, Text(p, lp::kSecurity).substr(0, 8),
                    layout::security::kDescription);
    case 3:
      return LookUp(kTabDocType, Text(p, lp::kType),
                    layout::doctype::kDescription);
    case 4:
      return LookUp(kTabApplication, Text(p, lp::kApplication), layout::application::kDescription);
    case 25: return LookUp(kTabUser, Text(p, lp::kCreator), lu::kFullName);
    case 27: return LookUp(kTabUser, Text(p, lp::kRevisor), lu::kFullName);
    default: return {};
  }
}

void BuildPage(PageImage& page, const ProfileRecord& profile) {
  const PageTexts& t = GetPageTexts();
  ClearPage(page);
  FieldLayout fields[kPrintFieldCount];
  for (int f = 0; f < kPrintFieldCount; ++f)
    fields[f] = ScreenFieldLayout(g_run.screen, f);

  for (int f = 0; f < kPrintFieldCount; ++f) {
    const ScreenPos& pos = fields[f].label;
    if (!pos.shown() || !LabelShown(f)) continue;
    PlaceText(page, PageRowOf(pos), pos.column, t.labels[f].c_str());
  }

  char code[layout::control::kDatasetCode.width];
  layout::GetText(g_run.control, lc::kDatasetCode, code, sizeof code);
  std::string title = "Quillon " + t.documentProfile + "   " + t.dataset + ": " + code;
  PlaceText(page, 0, 16, title.c_str());
  if (g_prn.add) PlaceText(page, kAddInfoFirstRow, 27, t.additionalInfo.c_str());

  for (int f = 0; f < kPrintFieldCount; ++f) {
    const ScreenPos& pos = fields[f].value;
    if (!pos.shown()) continue;
    // An empty value places nothing, which is what a field whose condition
    // does not hold shows.
    PlaceText(page, PageRowOf(pos), pos.column, PrintFieldValue(f, profile).c_str());
  }

  for (int f = 0; f < kPrintFieldCount; ++f) {
    const ScreenPos& pos = fields[f].description;
    if (!pos.shown()) continue;
    CheckAbort();
    PlaceText(page, PageRowOf(pos), pos.column, FieldDescription(f, profile).c_str());
  }
}

namespace {
void PrintRow(const PageImage& page, int row) {
  // 78 internal characters and the newline; native may need 3 bytes each.
  char line[kPageRowBytes * 3 + 1];
  std::snprintf(line, sizeof line, "%s", PageRow(page, row));
  ConvertText(kToNative, line, sizeof line);
  FilePrintf(g_run.out, "%s", line);
}
}  // namespace

void PrnPage(const ProfileRecord& profile) {
  static PageImage page;  // reused for every document
  BuildPage(page, profile);
  for (int r = 0; r < kMainScreenRows; ++r) {
    CheckAbort();
    PrintRow(page, r);
  }
  FilePrintf(g_run.out, "\n");
  if (!g_prn.add) return;
  for (int r = kAddInfoFirstRow; r < kPageRows; ++r) {
    CheckAbort();
    PrintRow(page, r);
  }
}
