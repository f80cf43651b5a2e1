/*
 * Picks the path of the billing library, opens it and resolves its two calls, and joins the
 * program's arguments into the one text the first call takes.
 */
#include "billing/bill_library.h"

#include <dlfcn.h>
#include <unistd.h>

std::string BillLibraryPath(const char* environmentValue, const std::string& programDir) {
  if (environmentValue != nullptr && *environmentValue != '\0') return environmentValue;
  std::string beside = programDir + "libqibill.so";
  if (!programDir.empty() && ::access(beside.c_str(), F_OK) == 0) return beside;
  return "libqibill.so";
}

bool LoadBillLibrary(const std::string& path, BillLibrary* library, std::string* error) {
  *library = BillLibrary();
  // RTLD_NOW resolves the library's symbols here, so an undefined one fails the load with a
  // message and not later at its first call.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    *error = "Cannot load the billing library " + path + ": " + (why != nullptr ? why : "unknown error");
    return false;
  }
  ::dlerror();
  auto start = reinterpret_cast<void (*)(const char*)>(::dlsym(handle, "BillStart"));
  auto end = reinterpret_cast<void (*)()>(::dlsym(handle, "BillEnd"));
  if (start == nullptr || end == nullptr) {
    *error = "The billing library " + path + " has no " + (start == nullptr ? "BillStart" : "BillEnd") +
             " call.";
    ::dlclose(handle);
    return false;
  }
  // The struct is filled after both lookups succeed, so a failed load leaves its members null from
  // the reset above.
  library->handle = handle;
  library->start = start;
  library->end = end;
  return true;
}

std::string JoinArguments(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return line;
}
