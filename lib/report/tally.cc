#include "lib/report/tally.h"

namespace {
TallyCounts g_tally;
bool g_started = false;

std::string Part(std::uint64_t n, const char* word) { return std::to_string(n) + " " + word; }
}  // namespace

void StartTally() { g_started = true; }

bool TallyStarted() { return g_started; }

void CountOutcome(Outcome outcome) {
  g_started = true;
  switch (outcome) {
    case Outcome::kDone: ++g_tally.done; break;
    case Outcome::kUnchanged: ++g_tally.unchanged; break;
    case Outcome::kPassedOver: ++g_tally.passedOver; break;
    case Outcome::kFailed: ++g_tally.failed; break;
  }
}

void CountRefusedItem() {
  g_started = true;
  ++g_tally.refusedItems;
}

const TallyCounts& Tally() { return g_tally; }

void ResetTally() {
  g_tally = TallyCounts{};
  g_started = false;
}

std::string CountLine(const CountWords& words, const TallyCounts& c, bool dry) {
  std::string line = Part(c.total(), c.total() == 1 ? words.one : words.many) + ": ";
  line += Part(c.done, dry && words.dryDone ? words.dryDone : words.done);
  // Done and failed always show; the others when they counted something
  // (the line stays short enough for the screen's 80 columns), so the
  // parts always add up to the total.
  if (c.unchanged > 0)
    line += ", " + Part(c.unchanged, words.unchanged ? words.unchanged : "unchanged");
  if (c.passedOver > 0)
    line += ", " + Part(c.passedOver, words.passedOver ? words.passedOver : "passed over");
  line += ", " + Part(c.failed, "failed") + ".";
  if (c.refusedItems > 0)
    line += " " + Part(c.refusedItems, c.refusedItems == 1 ? words.refusedOne : words.refusedMany) +
            " refused.";
  return line;
}
