// The outcome count of a run that walks documents, lines or files: every
// item the walk reaches is counted once, by what became of it. The program
// skeleton (lib/program) ends such a run with one count line on the screen
// ("1000 documents: 990 changed, 6 passed over, 4 failed.") and with exit
// code 20 when anything failed; the logs get no such line.
#pragma once

#include <cstdint>
#include <string>

enum class Outcome {
  kDone,        // did what was asked (changed, printed, moved, imported...)
  kUnchanged,   // reached and looked at, nothing to do (no From value matched)
  kPassedOver,  // passed over by rule (In Use, External, a status filter)
  kFailed,      // asked for but not done (reported on the error stream)
};

// The walk has begun (even if it reaches nothing): its run ends with a
// count line. The document walks start it themselves, and so does every
// count; a program that walks lines or files of its own calls it first.
void StartTally();
bool TallyStarted();

// Counts one item (document, line or file) of the walk.
void CountOutcome(Outcome outcome);

// Counts an item of the request itself that could not be walked at all (a
// refused range, an unreadable file of document numbers, a failed search):
// it is a failure of the run, though no document stands for it.
void CountRefusedItem();

struct TallyCounts {
  std::uint64_t done = 0, unchanged = 0, passedOver = 0, failed = 0, refusedItems = 0;
  std::uint64_t total() const { return done + unchanged + passedOver + failed; }
  bool anyFailed() const { return failed > 0 || refusedItems > 0; }
};
const TallyCounts& Tally();
void ResetTally();

// The words of a program's count line. `unchanged` and `passedOver` show
// only when they counted something (nullptr: the program's default words
// "unchanged", "passed over"). `refused*` names what a refused item is
// ("list item").
struct CountWords {
  const char* one;         // "document"
  const char* many;        // "documents"
  const char* done;        // "changed"
  const char* unchanged;   // "unchanged", or nullptr
  const char* passedOver;  // "passed over", or nullptr
  const char* dryDone = nullptr;  // in a dry run, in place of `done` ("would be changed")
  const char* refusedOne = "list item";
  const char* refusedMany = "list items";
};

// "<total> <unit>: <done> <done word>[, <n> unchanged][, <n> passed over],
// <n> failed." (the bracketed parts when not 0) and, when items were
// refused, " <n> list item(s) refused."
// With `dry`, the done part uses dryDone (when given).
std::string CountLine(const CountWords& words, const TallyCounts& counts, bool dry = false);
