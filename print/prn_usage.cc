// The usage text of QLPrnPro.
#include "lib/console/console.h"
#include "print/prn_program.h"

namespace {
// Passed with kShown to every UsageLine call below.
constexpr int kVersion = 400;
constexpr int kShown = 31;  // the mask that prints a line for version 400
}  // namespace

// The lines are written out by hand, not derived from g_prnSwitches, so a new switch needs its own
// line here.
void PrnUsage() {
  UsageLine(kVersion, kShown, "\n  Quillon utility to Print a profile to a file.\n");
  UsageLine(kVersion, kShown, "        For use with Quillon %s for %s.\n", "4.0", "Windows");
  UsageLine(kVersion, kShown, "\n     USAGE:  %s <Document Specification List> \n", ProgramName());
  UsageLine(kVersion, kShown, "\n         Required switches:\n");
  UsageLine(kVersion, kShown, "             /user=<user code>\n");
  UsageLine(kVersion, kShown, "\n         Optional switches:\n");
  UsageLine(kVersion, kShown, "             /data=<Quillon dataset path>\n");
  UsageLine(kVersion, kShown, "             /err=<Error file name>\n");
  UsageLine(kVersion, kShown, "             /o=<Output file>\n");
  UsageLine(kVersion, kShown, "             /strdir=<Quillon strings directory>\n");
  // Splits the listing: switches that take a value come before the pause, plain flags after it.
  PressAKey(0);
  UsageLine(kVersion, kShown, "             /add           (Print the additional information screen)\n");
  UsageLine(kVersion, kShown, "             /comm          (Print Full Comment)\n");
  UsageLine(kVersion, kShown, "             /vers          (Print Version History)\n");
  UsageLine(kVersion, kShown, "             /act           (Print Activity Log)\n");
  // PrnDocument then prints one identification line instead of the page; /act, /comm and /vers
  // still add their parts.
  UsageLine(kVersion, kShown, "             /nopro         (No Profile and Additional Info)\n");
  // In summary mode PrnDocument returns early: /comm still prints, but /act and /vers have no
  // effect.
  UsageLine(kVersion, kShown, "             /sum           (2-line Summary Display)\n");
  UsageLine(kVersion, kShown, "             /stat          (Show Status Display)\n");
  // This is one form feed after the whole list, in addition to those PrnDocument puts between
  // documents.
  UsageLine(kVersion, kShown, "             /ff            (Append a Form Feed to the output)\n");
}
