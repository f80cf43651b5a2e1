// Keys and typed lines. Each routine here is a pump point: a closed window
// (signal) ends the run with exit code 3 when the program next waits or
// polls.
#include <cctype>
#include <cstring>
#include <string>

#include "lib/console/console_state.h"
#include "lib/charset/utf8.h"

int WaitKey() {
  ConsoleState& st = Console();
  PumpPoint();
  BeforeWait();
  for (;;) {
    PumpPoint();
    int k = st.finished ? kKeyEnd : st.presenter->NextKey(true);
    if (k == kKeyInterrupted) continue;
    if (k == kKeyEnd) break;  // no key will come: as a wait that got none
    st.keys.Push(static_cast<char32_t>(k));
    break;
  }
  if (st.keys.empty()) ExitProgram(kExitAbort);
  return static_cast<int>(st.keys.Pop());
}

int PollKey() {
  ConsoleState& st = Console();
  PumpPoint();
  if (!st.finished) {
    for (int k; (k = st.presenter->NextKey(false)) >= 0;) st.keys.Push(static_cast<char32_t>(k));
  }
  PumpPoint();
  return static_cast<int>(st.keys.Pop());
}

int GetKey(int options) {
  int key = WaitKey();
  if (key == 0) return 0x100 + WaitKey();
  if (!(options & kKeyKeepCase) && key < 128) key = std::toupper(key);
  if (!(options & kKeyNoEcho) && key >= 32 && key <= 126) FilePrintf(StdErr, "%c", key);
  if (options & kKeyNewLine) FilePrintf(StdErr, "\n");
  return key;
}

char* ReadLine(char* buffer, std::size_t capacity) {
  if (!buffer || capacity == 0) return buffer;
  ConsoleState& st = Console();
  buffer[0] = '\0';
  PumpPoint();
  BeforeWait();
  std::string line;
  for (;;) {
    PumpPoint();
    int rc = st.finished ? kKeyEnd : st.presenter->ReadLine(st.screen, line, capacity - 1);
    if (rc == kKeyInterrupted) continue;
    if (rc == kKeyEnd) ExitProgram(kExitAbort);
    break;
  }
  // A carriage return in the text goes, with the character after it.
  std::size_t cr = line.find('\r');
  if (cr != std::string::npos) line.erase(cr, 2);
  CopyCut(buffer, capacity, line);
  PrintMsg("%s\n", buffer);
  return buffer;
}

namespace {

// In a plain transcript a question and its answer stay as one line, the
// answer as it was typed (Enter shows nothing): a log of a run shows what
// was asked and what was answered. On the terminal the line is blanked
// again, as the screen rules say.
void EndQuestion(int typed) {
  if (ConsoleIsTerminal()) {
    FilePrintf(StdErr, "\r%79s\r", "");
    return;
  }
  std::string answer;
  if (typed >= 32 && typed != 127 && typed < 0x110000)
    Utf8Append(answer, static_cast<char32_t>(typed));
  FilePrintf(StdErr, "%s\n", answer.c_str());
}

}  // namespace

int AskYesNo(const char* question) {
  FilePrintf(StdErr, "\r%79s\r", "");
  // Plain: "question answer"; terminal: "question (Y/N) " while it waits.
  if (ConsoleIsTerminal())
    FilePrintf(StdErr, "%s (Y/N) ", question ? question : "");
  else
    FilePrintf(StdErr, "%s", question ? question : "");
  int typed, key;
  do {
    typed = GetKey(kKeyNoEcho | kKeyKeepCase);
    key = typed < 128 ? std::toupper(typed) : typed;
  } while (key != 'Y' && key != 'N');
  EndQuestion(typed);
  return key == 'Y' ? 1 : 0;
}

int PressAKey(int options) {
  if (!(options & kPressAlways) && !ConsoleIsTerminal()) return 0;
  FilePrintf(StdErr, "\r%79s\r", "");
  FilePrintf(StdErr, "Press a key to continue.....");
  if (options & kPressEscExits) FilePrintf(StdErr, "     (Press ESC to exit)");
  int key = GetKey(kKeyNoEcho);
  if (key == 27 && (options & kPressEscExits)) ExitProgram(kExitAbort);
  EndQuestion(key == 13 ? 0 : key);
  return key;
}

void CheckAbort() {
  if (PollKey() == 0) return;
  StatusMsg(0, "Would you like to exit? [Y/N] ");
  int key = GetKey(kKeyNoEcho);
  if (key == 'Y') {
    StatusMsg(kStatusAppend | kStatusEndLine, "Yes");
    ExitProgram(kExitAbort);
  }
  StatusMsg(kStatusReturn, "%s", "");
}
