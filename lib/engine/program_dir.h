// Inside the connection layer: the directory the program file lives in.
#pragma once

#include <string>
#include <vector>

// The directory of program_path with its trailing "/". A bare name (the
// shell found the program on the PATH) is looked up on the PATH the same
// way; not found there: "" (the current directory).
std::string ProgramDirectory(const char* program_path);

// The entries of the PATH environment variable, in order; an empty entry
// (the current directory) is "". No PATH: none.
std::vector<std::string> PathEntries();
