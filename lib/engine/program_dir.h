// Inside the connection layer: the directory the program file lives in.
#pragma once

#include <string>

// The directory of program_path with its trailing "/". A bare name (the
// shell found the program on the PATH) is looked up on the PATH the same
// way; not found there: "" (the current directory).
std::string ProgramDirectory(const char* program_path);
