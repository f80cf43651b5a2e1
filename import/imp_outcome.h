// The outcome of every text-file line, counted for the run's last line on
// the screen ("1000 lines: 995 imported, 5 failed.") and its exit code (20
// when a line failed), and whether the run is a dry run. The one place the
// import keeps them.
#pragma once

#include <cstdint>
#include <string>

enum class LineOutcome {
  kImported,        // its document was stored (or would be, in a dry run)
  kImportedBefore,  // skipped under /resume: an earlier run imported it
  kFailed,          // not stored (failure log), or stored with a step failed
};

void CountLine(LineOutcome outcome);
// The walk over the text file has begun: its run ends with the count line.
void StartLineCount();
bool AnyLineFailed();

// "<n> line(s): <i> imported[, <b> imported before], <f> failed." (a dry
// run: "would be imported").
std::string LineCountText();
// Shows the count line once, when the walk has begun (at the end of the
// run, or first in the exit step of a run that ended early).
void ShowLineCount();

// /dry: the run goes through every line as it would and changes nothing.
bool ImpDryRun();
// The first line of a dry run's screen and logs.
constexpr const char* kImpDryRunLine = "Dry run: nothing is changed.";

// The run finished, but one or more lines failed.
constexpr int kExitSomeLinesFailed = 20;
