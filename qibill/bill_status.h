// Results of a billing run: the value the library sends with its end signal
// and the launcher's exit code (the suite's codes where one fits).
#pragma once

namespace bill {

constexpr int kBilled = 0;          // everything billed, or stopped at a clean point on request
constexpr int kUsage = 1;           // a switch or word of the command line is not understood
constexpr int kFileFailed = 2;      // the billing file cannot be opened, written or synced
constexpr int kNoStrings = 5;       // the strings file was not found
constexpr int kOtherRun = 6;        // another billing run writes the file or moved the billing on
constexpr int kStateFailed = 7;     // the dataset could not store what was billed
constexpr int kNoDataset = 8;       // no data path, or the dataset does not open
constexpr int kEngineFailed = 9;    // reading the dataset failed
constexpr int kFileDisagrees = 10;  // the billing file does not match the interrupted run's record

}  // namespace bill
