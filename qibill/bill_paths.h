// Where the billing library finds its dataset, the strings file and the
// billing file, the way the suite's programs do: the program is the process's
// executable (the launcher), so the datapath file and the strings file are
// looked for beside it.
#pragma once

#include <string>

#include "qibill/bill_options.h"

namespace bill {

// The directory of the running program, with its trailing "/" ("" when it
// cannot be told).
std::string ProgramDir();

// /data, else the first line of the file "datapath" beside the program
// (trailing control characters removed). false with the message when there
// is neither.
bool FindDataPath(const Options& options, std::string* path, std::string* error);

// /strdir (a directory, or the strings file itself), else QUILLON.CTX beside
// the program, in the current directory, on the PATH, or last in
// ../share/quillon beside the program's directory (an installation). false
// with the message when it is not found.
bool FindStrings(const Options& options, std::string* path, std::string* error);

// path made absolute against the current directory, its directory resolved
// (symbolic links, "..") so that one billing file always has one name.
// false with the message when the directory does not exist.
bool BillFilePath(const std::string& path, std::string* absolute, std::string* error);

}  // namespace bill
