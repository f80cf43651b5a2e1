// A stand-in for the billing library that records how the launcher calls
// it, for the launcher's own cases: BillStart and BillEnd each append a line
// to the file $RECORDER_LOG ("start <command line>", "end"). With
// RECORDER_END=MS its work "ends on its own" after MS milliseconds the way
// the billing library's does: SIGUSR1 queued to the process with the value
// $RECORDER_STATUS (default 0). With RECORDER_SLOW_END=MS, BillEnd takes
// that long to return (a library slow to reach its clean point).
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

void Record(const std::string& line) {
  const char* log = std::getenv("RECORDER_LOG");
  if (log == nullptr) return;
  if (std::FILE* f = std::fopen(log, "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

}  // namespace

extern "C" void BillStart(const char* commandLine) {
  Record(std::string("start ") + commandLine);
  if (const char* ms = std::getenv("RECORDER_END")) {
    int status = std::getenv("RECORDER_STATUS") != nullptr ? std::atoi(std::getenv("RECORDER_STATUS")) : 0;
    std::thread([wait = std::atoi(ms), status] {
      std::this_thread::sleep_for(std::chrono::milliseconds(wait));
      union sigval value;
      value.sival_int = status;
      sigqueue(getpid(), SIGUSR1, value);
    }).detach();
  }
}

extern "C" void BillEnd(void) {
  Record("end");
  if (const char* ms = std::getenv("RECORDER_SLOW_END"))
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(ms)));
}
