// One billing run, from the command line to the closed dataset. Runs on the
// library's work thread, which is the only thread that calls the engine.
//
// Every activity record is billed exactly once across runs, whenever a run
// is killed: the lines of a batch are appended to the billing file and
// synced before the dataset records them as billed (bill_state.h), and a run
// that finds the record of an interrupted batch cuts the file back to where
// that batch began before it bills again. A billing file is only appended
// to: lines billed by an earlier run are never rewritten, and a file that was
// taken away after a finished run is simply begun anew (with its header).
//
// Refused, with a message on standard error and nothing billed:
// - the file of an interrupted batch is gone (its last lines might be in it,
//   wherever it went: billing them again could bill them twice); creating it
//   empty tells the run to bill them again;
// - that file has more bytes after the batch's start than the batch could
//   have written (something else wrote to it: cutting it could lose lines);
// - another billing run holds the file, or moved the dataset's billing on
//   meanwhile.
#pragma once

#include <atomic>
#include <string>

#include "qibill/bill_options.h"

namespace bill {

// Bills what the dataset holds that no run billed yet; stops at the next
// clean point once stop is set. Messages on standard error, a one-line
// summary on standard output. Returns a bill_status.h code.
int RunBilling(const std::string& commandLine, const std::atomic<bool>& stop);

}  // namespace bill
