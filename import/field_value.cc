// Building a field's value from the items of its definition entry.
#include "import/field_value.h"

#include <cstring>
#include <string>

#include "lib/charset/cp1252.h"
#include "lib/charset/utf8.h"
#include "lib/console/console.h"
#include "lib/docfiles/oam.h"
#include "lib/engine/charset.h"
#include "lib/profile/dates.h"
#include "lib/profile/custom_fields.h"
#include "lib/wpsumm/wpsumm.h"

namespace {

// Appends text to the value, cut at a character boundary when it does not
// fit.
void Append(char* value, const char* text) {
  std::size_t used = std::strlen(value);
  std::size_t room = kValueSize - 1 - used;
  std::size_t n = Utf8CutBytes(text, room);
  std::memcpy(value + used, text, n);
  value[used + n] = '\0';
}

// The native form of the path value (internal) for the file calls.
std::string NativePathOf(const char* path) {
  std::string native(std::strlen(path) * 3 + 1, '\0');
  std::memcpy(native.data(), path, std::strlen(path) + 1);
  ConvertText(kToNative, native.data(), native.size());
  return std::string(native.c_str());
}

// The summary field of a WP variable. The summary holds the document's own
// bytes, which a Windows document writes in its ANSI character set: they are
// taken as Windows-1252 and joined as native text.
std::string SummaryText(const WPSumm& s, int ref) {
  const char* field = "";
  switch (ref) {
    case kRefWPName: field = s.Name; break;
    case kRefWPType: field = s.Type; break;
    case kRefWPSubject: field = s.Subject; break;
    case kRefWPAuthor: field = s.Auth; break;
    case kRefWPTypist: field = s.Typist; break;
    case kRefWPAbstract: field = s.Abstract; break;
    case kRefWPAccount: field = s.Account; break;
    case kRefWPKeywords: field = s.Keywords; break;
    default: break;
  }
  return Cp1252ToUtf8(field);
}

// Reads what the definition uses of the line's document file (once per
// line). 0, or 200 after its message.
int ReadFileValues(const Definition& def, const char* path, ImpFileValues* file, Stream* err,
                   bool debug) {
  const std::string native = NativePathOf(path);
  if (def.usesWPSumm && !file->summaryRead) {
    if (path[0] == '\0') {
      LogMsg(err, "PATH is empty but must be valid for WP Summary fields.");
      return kFailed;
    }
    if (ReadWPSumm(native.c_str(), &file->summary, err) != kDone) {
      FilePrintf(err, "Getting WP Summary information for file %s failed.\n", native.c_str());
      return kFailed;
    }
    if (debug)
      PrintMsg("WpSummary name and length:  %s %d.\n", file->summary.Name,
               static_cast<int>(std::strlen(file->summary.Name)));
    file->summaryRead = true;
  }
  if (def.usesFileDate && !file->dateRead) {
    FileInfo info;
    if (LocalFileInfo(native.c_str(), &info) != kDone) {
      FilePrintf(err, "Could not get FILEDATE information for file %s.\n", native.c_str());
      return kFailed;
    }
    FormatDate(info.date, DatasetDateFormat(), file->fileDate, sizeof file->fileDate);
    file->dateRead = true;
  }
  return kDone;
}

}  // namespace

int BuildValue(const Definition& def, const DefinitionEntry& entry, char* const* fields,
               const char* path, ImpFileValues* file, char* value, Stream* err, bool debug) {
  value[0] = '\0';
  for (int i = 0; i < entry.itemCount && i < kMaxCodeItems; ++i) {
    const CodeItem& item = entry.items[i];
    if (item.ref == kRefNone) break;
    if (IsLiteralRef(item.ref)) {
      Append(value, LiteralText(def, item.ref));
    } else if (IsTextFieldRef(item.ref)) {
      Append(value, fields[item.ref - 1]);
    } else {
      if (ReadFileValues(def, path, file, err, debug) != kDone) return kFailed;
      if (item.ref == kRefFileDate)
        Append(value, file->fileDate);
      else
        Append(value, SummaryText(file->summary, item.ref).c_str());
    }
    if (item.join != 0) {
      const char join[2] = {item.join, '\0'};
      Append(value, join);
    }
  }
  return kDone;
}
