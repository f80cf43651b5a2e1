/*
 * Tallies line outcomes in counters private to the file and words them as one sentence. CountLine
 * adds to them, LineCountText reads them, and ShowLineCount prints the text at most once.
 */
#include "import/imp_outcome.h"

#include "import/imp_state.h"
#include "lib/console/console.h"
#include "lib/report/report.h"

namespace {

struct Counts {
  uint64_t imported = 0, before = 0, failed = 0;
};
Counts g_counts;
bool g_started = false;
bool g_shown = false;

std::string Part(uint64_t n, const char* word) { return std::to_string(n) + " " + word; }

}  // namespace

// Lets a walk that meets no line still show "0 lines: 0 imported, 0 failed."
void StartLineCount() { g_started = true; }

void CountLine(LineOutcome outcome) {
  g_started = true;
  switch (outcome) {
    case LineOutcome::kImported: ++g_counts.imported; break;
    case LineOutcome::kImportedBefore: ++g_counts.before; break;
    case LineOutcome::kFailed: ++g_counts.failed; break;
  }
}

bool AnyLineFailed() { return g_counts.failed > 0; }

// Counts of 3, 1 and 1 give "5 lines: 3 imported, 1 imported before, 1 failed."
std::string LineCountText() {
  const Counts& c = g_counts;
  uint64_t total = c.imported + c.before + c.failed;
  std::string text = Part(total, total == 1 ? "line" : "lines") + ": ";
  text += Part(c.imported, ImpDryRun() ? "would be imported" : "imported");
  if (c.before > 0) text += ", " + Part(c.before, "imported before");
  text += ", " + Part(c.failed, "failed") + ".";
  return text;
}

void ShowLineCount() {
  if (!g_started || g_shown) return;
  // Set before the write, so a call made during LogMsg prints nothing more.
  g_shown = true;
  LogMsg(StdOut, "%s", LineCountText().c_str());
}

bool ImpDryRun() { return g_imp.dry != 0; }
