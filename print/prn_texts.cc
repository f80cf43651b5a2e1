/*
 * Turns string numbers into the texts of the page. GetPageTexts walks kLabelStrings in print field
 * order, then fills the other members, each through ReadString and GetStr. Function-level statics
 * keep the results, so the references handed out stay good for the rest of the run.
 */
#include "print/prn_texts.h"

#include "lib/engine/product_strings.h"
#include "print/prn_run.h"
#include "qlwin/string_numbers.h"

namespace {
// Print fields 0..40 and the strings that label them.
constexpr int kLabelStrings[kPrintFieldCount] = {
    1,  3,  4,  5,  6,  7,  8,  9,                          // 0-7
    10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25,  // 8-23
    26, 27, 28, 29, 30, 31, 32, 33, 34,                      // 24-32
    38, 39, 40, 41, 36, 2203, 42, 2228,                      // 33-40
};
}  // namespace

// The index is not checked: field must be 0 to 40.
int PrintFieldLabelString(int field) { return kLabelStrings[field]; }

std::string ReadString(int number, bool native) {
  // 80 characters; a native text may need up to three bytes for each.
  char text[241];
  // An internal read is held to 81 bytes, 80 characters and the end; the full 241 (80 * 3 + 1)
  // serve native texts.
  GetStr(number, native ? kStrNative : 0, text, native ? sizeof text : 81, "",
         g_run.err);
  return text;
}

const DateWords& RunDateWords() {
  static const DateWords words = ReadDateWords();
  return words;
}

const PageTexts& GetPageTexts() {
  static PageTexts texts;
  static bool read = false;
  if (read) return texts;
  for (int f = 0; f < kPrintFieldCount; ++f)
    texts.labels[f] = ReadString(kLabelStrings[f]);
  texts.documentProfile = ReadString(2037);
  texts.dataset = ReadString(267);
  texts.additionalInfo = ReadString(2011);
  for (int i = 0; i < 3; ++i) texts.statusWords[i] = ReadString(3701 + i);
  texts.queued = ReadString(3706);
  texts.notApplicable = ReadString(3707);
  texts.noSecurity = ReadString(kStrSecurityNone);
  texts.groupSecurity = ReadString(kStrSecurityGroup);
  // These two are native because RetentionText converts the finished due text to internal as a
  // whole.
  texts.archive = ReadString(3635, true);
  texts.remove = ReadString(3634, true);
  texts.archiveAction = ReadString(3678);
  texts.documentNumber = ReadString(1);
  read = true;
  return texts;
}
