// The run of the other program: its argument words, the short copies CP1
// and CP2 of the given documents when the paths are too long, the start
// without a shell, the wait, and the completion calls afterwards.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "crepro/cre_state.h"

// The measured command line must stay below this length.
constexpr std::size_t kCommandLineLimit = 128;

// The program's argument vector: words[0] is what is started.
struct LaunchWords {
  std::vector<std::string> words;
  std::string command;      // what is started: the program, COMSPEC or /bin/sh
  bool batch = false;       // the name holds ".BAT" (any case)
  int firstExtra = 0;       // index of the first further argument in words
  std::size_t measured = 0;  // the length the 128-character rule looks at
};

// True when the upper-cased copy of the program name contains ".BAT".
bool IsBatchName(const char* program);

// The words for the program: the program, the first path, the second path
// when given (empty: none), the new path, the further arguments. A batch
// name starts `comspec` with "/c" before it when comspec is set (not null,
// not empty), else /bin/sh with the script as its first argument. The
// measured length is the paths' lengths + 4, or for a batch name the
// program's and the paths' lengths + 8 (in characters; the further
// arguments are not counted).
LaunchWords BuildWords(const char* program, const std::string& first, const std::string& second,
                       const std::string& newPath, char** extra, int extraCount,
                       const char* comspec);

// What became of the start: started (and waited for, with its wait
// status), or not started with the system error number.
struct LaunchOutcome {
  bool started = false;
  int error = 0;   // not started: errno of the start
  int status = 0;  // started: the wait status
};

// Writes "\n\nRunning %s.\n\n", builds the words (copying the given files to
// CP1 and CP2 in a private temporary directory when the line measures 128
// or more), and starts the program from its argument vector, without a
// shell, then waits until it ends. The terminal is the program's meanwhile;
// an interrupt typed there reaches the program, not the launcher. ENDS THE
// RUN with exit code 1: "Copying %s to %s failed.  Program aborted.\n" or
// "The command line was too long.\nThe program %s will not run.\n". A close
// signal while the program runs is passed on to it; the run then ends with
// exit code 3 when the program has ended.
LaunchOutcome RunProgram(CreRun& run);

// After the program: at a terminal, the screen cleared, what became of the
// start (when it failed or the program ended badly), "\n\n\n\n\nPress a key
// when %s has completed." and a key; in a transcript only that line about
// the start, straight on. Then the dataset is opened again (a failure ENDS
// THE RUN with exit code 8).
void WaitProgram(CreRun& run, const LaunchOutcome& outcome);

// The completion call of every filled slot of the path-request table; a
// failure is reported ("Error calling OAM %d for doc %lu ver %d.\n" and the
// engine error) and the next slot follows. Returns the number of failures.
int CompleteFiles(const CreRun& run);

// /DEBUG: "." or "O" for each of the handles 0 to 19, then
// "    %d open files.\n".
void ListOpenHandles();

// Removes CP1, CP2 and their directory, when they were made (the exit step).
void RemoveShortCopies();
