// The console host: program start and end, the 80 x 25 screen, keys and
// typed lines. Everything a program says to the user goes through here.
//
// Presenters (chosen once, at RunProgram or at the first output):
//   terminal - standard input and output are terminals: the screen is drawn
//              on the alternate screen; keys are read only while the program
//              waits or polls; at the end the terminal is restored and the
//              final screen is printed into the normal scroll-back.
//   plain    - otherwise (pipes, cron, CI): a transcript on standard output,
//              each screen row written once, when the cursor leaves it or at
//              exit. Keys and lines come from standard input, one line each
//              (a key is the first character of its line, an empty line gives
//              Enter, 13); end of input at a wait ends the run with exit code
//              3. PollKey sees no keys. The exit box does not wait.
// Both show nothing until the first output after Banner (SetMayShow): a run
// that prints nothing after its banner shows nothing at all.
//
// Pump points (ClearScreen, WaitKey, PollKey, CheckAbort, ReadLine, AskYesNo,
// PressAKey, GetKey): a SIGINT, SIGTERM or SIGHUP received earlier ("window
// closed") ends the run there with exit code 3, through the exit sequence.
// A second such signal ends the process at once (terminal restored).
#pragma once

#include <cstddef>

#include "lib/console/exit_codes.h"
#include "lib/console/fsname.h"
#include "lib/console/stream.h"

#define QL_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))

// ---- Program start and end -------------------------------------------------

constexpr std::size_t kProgramNameSize = 140;

// The program's main routine: gets argc/argv, returns the exit code.
using MainRoutine = int (*)(int argc, char** argv);

// The entry routine; a program's main() is just
//   int main(int argc, char** argv) { return RunProgram("QLChgPro", argc, argv, ChgMain); }
// (the programs start through ProgramMain, lib/program, which calls it).
// Refuses a second running copy of the same program for the same user
// ("Cannot execute multiple copies of %s." with `name` on standard error and
// in the transcript on standard output, once when both are the same file;
// exit code 6; the advisory lock file is in $XDG_RUNTIME_DIR, else $TMPDIR,
// else /tmp). Then sets the program name, picks the presenter, installs the
// signal handlers, calls main_routine and ends through ExitProgram with its
// result. Does not return.
[[noreturn]] int RunProgram(const char* name, int argc, char** argv, MainRoutine main_routine);

// The program name: a 140-byte buffer, the built-in name at start;
// ProcessArgs overwrites it with the lower-case base name of argument 0.
char* ProgramName();

// Exit handlers run by the exit sequence, newest first, each exactly once,
// however the run ends (normal return, ExitProgram from any depth, FatalMsg,
// a user abort, a signal). A handler may itself call ExitProgram: the
// remaining handlers still run once, and the newest code given wins.
using ExitHandler = void (*)(void* ctx);
void AddExitHandler(ExitHandler handler, void* ctx);

// The exit sequence: runs every exit handler once, then, when the screen was
// shown, shows the "   Exiting ..." box (the terminal waits for a key; not on
// a signal exit), restores the terminal / writes the rest of the transcript,
// and ends the process with `code`. Never returns; callable from any depth.
[[noreturn]] void ExitProgram(int code);

// A pump point for work that reads no keys (a long file read): a closed
// window ends the run there, with exit code 3, through the exit sequence.
void PumpPoint();

// Test seam for fuzz targets, which run the parsers many times in one
// process: with a trap set, ExitProgram runs the exit handlers and then calls
// trap(code) instead of ending the process. The trap must not return (it
// throws to the target's own frame). nullptr removes it.
using ExitTrap = void (*)(int code);
void SetExitTrap(ExitTrap trap);

// Called right before the console blocks for the user (WaitKey, GetKey,
// ReadLine, AskYesNo, PressAKey, the CheckAbort question; not the exit box,
// which comes after the exit handlers):
// the dataset layer commits its open write group here. One hook; a new one
// replaces the old; nullptr removes it. Not called by PollKey (no wait).
using WaitHook = void (*)(void* ctx);
void SetWaitHook(WaitHook hook, void* ctx);

// Another program is to use the terminal (or the transcript's standard
// output) while this one waits for it: ConsoleHandOver gives the terminal
// back as the user had it (normal screen, the user's settings; the
// transcript flushed), ConsoleTakeBack shows the screen again, drawn whole.
// Between the two the program writes nothing to the screen.
void ConsoleHandOver();
void ConsoleTakeBack();

// True once the window was closed (SIGINT, SIGTERM or SIGHUP arrived): the
// next pump point ends the run with exit code 3. For a program that waits
// for something other than the user (another process) and must notice.
bool WindowClosed();

// Set by Banner after it printed: the next output shows the screen.
void SetMayShow();
// True once the screen has been shown (first output after SetMayShow).
bool ScreenShown();
// True when the terminal presenter draws the screen (false: plain).
bool ConsoleIsTerminal();

// ---- Output ------------------------------------------------------------------

// Formats (at most 4095 bytes, cut at a character boundary) and writes the
// text onto the screen with the console's character rules. Returns 0.
int PrintMsg(const char* format, ...) QL_PRINTF(1, 2);

// Screen streams: like PrintMsg("%s", text); file streams: the text into the
// file (or its hold buffer). A null stream: nothing. At most 4095 bytes.
// Returns 0.
int FilePrintf(Stream* stream, const char* format, ...) QL_PRINTF(2, 3);

// The status line (on standard error, i.e. the screen). Options:
//   1 append " text" to the status line; 2 end the line ("\n"); 4 "\r" after.
// Without 1 the text replaces the status line in place ("\r", text, blanks
// over the rest of a longer previous status). Texts are cut to 79 columns
// (with 1: to what is left of them) unless 2 is given.
constexpr int kStatusAppend = 1;
constexpr int kStatusEndLine = 2;
constexpr int kStatusReturn = 4;
void StatusMsg(int options, const char* format, ...) QL_PRINTF(2, 3);
// Characters of the status line now on the screen (0: none showing).
int StatusLineLength();

// One line of a usage text: printed (PrintMsg, at most 255 bytes) when the
// product version and mask select it (version < 200; 200..299 with mask bit
// 0x01; 300 and 0x02; 310 and 0x04; 320 and 0x08; 400 and 0x10). Returns the
// number of bytes formatted, or 0 when skipped.
int UsageLine(int version, int mask, const char* format, ...) QL_PRINTF(3, 4);

// All rows blank, cursor to (0, 0); then a pump point.
void ClearScreen();

// The screen model, for tests and presenters (read only).
class ScreenBuf;
const ScreenBuf& CurrentScreen();

// ---- Input -------------------------------------------------------------------
// Keys are characters: ASCII or a Unicode code point, Enter = 13,
// Backspace = 8, ESC = 27.

// Waits for the next typed key (wait hook first). No key (end of input)
// ends the run with exit code 3.
int WaitKey();

// A key typed earlier (the most recent first), or 0. Does not wait.
// Always 0 under the plain presenter.
int PollKey();

// GetKey options: 1 keep case (else upper-cased), 2 no echo (else a key
// 32..126 is echoed with "%c" on standard error), 4 "\n" afterwards.
// A key 0 is followed by a second WaitKey; the result is 0x100 + that key.
constexpr int kKeyKeepCase = 1;
constexpr int kKeyNoEcho = 2;
constexpr int kKeyNewLine = 4;
int GetKey(int options);

// Reads one typed line into buffer (at most capacity - 1 bytes, cut at a
// character boundary; always terminated), then echoes it with "%s\n".
// Terminal: a one-line edit field at the cursor (typing and Backspace work,
// cursor keys and Delete do nothing, Enter ends). Plain: one line of
// standard input. End of input with nothing typed ends the run (code 3).
char* ReadLine(char* buffer, std::size_t capacity);

// Asks "question (Y/N) " on a blanked line; 1 for Y, 0 for N (y, n accepted).
// On the terminal the line is blanked again afterwards; in a plain
// transcript it stays as "question" + the answer as typed, one line.
int AskYesNo(const char* question);

// PressAKey options: 1 ESC ends the run (code 3), "     (Press ESC to exit)"
// shown; 2 pause even when standard output is not a terminal (without it
// the plain presenter returns 0 at once; with it the prompt and the key stay
// in the transcript as one line). Returns the key.
constexpr int kPressEscExits = 1;
constexpr int kPressAlways = 2;
int PressAKey(int options);

// Between documents: when a key was typed, asks "Would you like to exit?
// [Y/N] "; Y ends the run with exit code 3, any other key goes on.
void CheckAbort();

// Where the plain presenter reads keys and lines (default: standard input,
// fd 0). For tests.
void ConsoleSetInput(int fd);
