// Text output onto the screen: PrintMsg and the routines built on it.
#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>

#include "lib/console/console_state.h"
#include "lib/console/stream_impl.h"
#include "lib/charset/utf8.h"

namespace {
constexpr std::size_t kPrintBuffer = 4096;  // at most 4095 bytes per call
constexpr std::size_t kStatusBuffer = 512;
constexpr std::size_t kUsageBuffer = 256;
constexpr int kStatusWidth = 79;

// One hand-over: the text into the model, then the screen shows (first
// output after the banner) or the changed rows are drawn.
void PutText(const std::vector<Cell>& cells, PutMode mode) {
  ConsoleState& st = Console();
  ScreenBuf::Changed ch = st.screen.PutText(cells, mode);
  // After the exit sequence has finished the presenter, text still enters the model but nothing is
  // drawn.
  if (st.finished) return;
  // Text printed before may_show is set stays in the model, so the first showing hands over the
  // whole screen instead of the changed rows.
  if (!st.shown && st.may_show) {
    st.shown = true;
    st.presenter->Show(st.screen);
  } else if (st.shown) {
    st.presenter->Draw(st.screen, ch);
  }
}

void Bell() {
  ConsoleState& st = Console();
  if (!st.finished) st.presenter->Bell();
}
}  // namespace

void ScreenWriteText(const char* text) {
  PendingLine line(PutText, Bell);
  line.Feed(text);
  line.Finish();
}

int PrintMsg(const char* format, ...) {
  char buf[kPrintBuffer];
  va_list args;
  va_start(args, format);
  FormatCut(buf, sizeof buf, format, args);
  va_end(args);
  ScreenWriteText(buf);
  return 0;
}

int FilePrintf(Stream* stream, const char* format, ...) {
  if (!stream) return 0;
  char buf[kPrintBuffer];
  va_list args;
  va_start(args, format);
  FormatCut(buf, sizeof buf, format, args);
  va_end(args);
  StreamWrite(stream, buf);
  return 0;
}

void StatusMsg(int options, const char* format, ...) {
  ConsoleState& st = Console();
  char buf[kStatusBuffer];
  va_list args;
  va_start(args, format);
  FormatCut(buf, sizeof buf, format, args);
  va_end(args);

  bool append = options & kStatusAppend;
  std::string text = append ? std::string(" ") + buf : std::string(buf);
  // The limit counts characters, not bytes, and an append's leading space uses one of them. After
  // a 10-character status, 69 columns are left, so "done" takes 5 and the length becomes 15.
  int limit = append ? std::max(0, kStatusWidth - st.status_length) : kStatusWidth;
  if (!(options & kStatusEndLine)) text.resize(Utf8PrefixOfChars(text, static_cast<std::size_t>(limit)));
  int length = static_cast<int>(Utf8CharCount(text));

  // This must use status_pad before it is reset below, or the appended text would land after the
  // erasing blanks.
  if (append) {
    // Step back over the blanks that erased a longer previous status.
    FilePrintf(StdErr, "%s", std::string(static_cast<std::size_t>(st.status_pad), '\b').c_str());
    st.status_length += length;
  } else {
    FilePrintf(StdErr, "\r");
  }
  st.status_pad = 0;
  FilePrintf(StdErr, "%s", text.c_str());
  if (!append) {
    // A 10-character status over a 12-character one writes 2 blanks and leaves the cursor at
    // column 12. The pad of 2 lets a following append step back to column 10.
    if (length < st.status_length) {
      int diff = st.status_length - length;
      FilePrintf(StdErr, "%*s", diff, " ");
      st.status_pad = diff;
    }
    st.status_length = length;
  }
  if (options & kStatusEndLine) {
    FilePrintf(StdErr, "\n");
    st.status_length = 0;
  }
  // The length is kept here, so the next replacing status still erases what remains on the row.
  if (options & kStatusReturn) FilePrintf(StdErr, "\r");
}

int StatusLineLength() { return Console().status_length; }

int UsageLine(int version, int mask, const char* format, ...) {
  // Versions below 200 print whatever the mask is. From 300 up only the listed versions can print:
  // 400 with mask 30 does, as bit 0x10 is set, while 500 prints with no mask.
  bool print = version < 200 || (version < 300 && (mask & 0x01)) ||
               (version == 300 && (mask & 0x02)) || (version == 310 && (mask & 0x04)) ||
               (version == 320 && (mask & 0x08)) || (version == 400 && (mask & 0x10));
  if (!print) return 0;
  char buf[kUsageBuffer];
  va_list args;
  va_start(args, format);
  std::size_t n = FormatCut(buf, sizeof buf, format, args);
  va_end(args);
  // The text is already formatted, so it goes through "%s" to keep a percent sign in it from being
  // read as a directive.
  PrintMsg("%s", buf);
  return static_cast<int>(n);
}

void ClearScreen() {
  ConsoleState& st = Console();
  // The presenter gets the old rows here, before Clear empties them.
  if (!st.finished) st.presenter->BeforeClear(st.screen, st.shown);
  st.screen.Clear();
  if (!st.finished) st.presenter->AfterClear(st.screen, st.shown);
  // Pending window messages: typed keys reach KeyBuf, a close is noticed.
  PumpPoint();
  if (!st.finished) {
    for (int k; (k = st.presenter->NextKey(false)) >= 0;) st.keys.Push(static_cast<char32_t>(k));
  }
  // A close signal may arrive while keys are being drained, so the flag is checked again before
  // returning.
  PumpPoint();
}
