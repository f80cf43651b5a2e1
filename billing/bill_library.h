// Finding and loading the billing library QIBILL at run time.
#pragma once

#include <string>

struct BillLibrary {
  void* handle = nullptr;
  void (*start)(const char* commandLine) = nullptr;  // BillStart
  void (*end)() = nullptr;                           // BillEnd
};

// The library to load: the path in the environment variable QIBILL_LIBRARY
// when it is set and not empty, else libqibill.so in programDir when that
// file exists, else the bare name libqibill.so (found on the system's
// library path).
std::string BillLibraryPath(const char* environmentValue, const std::string& programDir);

// Loads path and resolves BillStart and BillEnd. false with the message
// (one line, no line end) when the library or a call cannot be loaded.
bool LoadBillLibrary(const std::string& path, BillLibrary* library, std::string* error);

// argv[1..argc-1] joined with single blanks: the command line BillStart gets.
std::string JoinArguments(int argc, char** argv);
