// Bad input: random byte strings as arguments and response files. Every
// one either parses or ends with one of the described usage (1) or
// command-line (2) exit codes; none crashes or reads past a buffer (the
// sanitizer build turns any such read into a failing child).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "lib/cmdline/cmdline.h"
#include "lib/testing/scratch.h"

namespace {

// Runs during static initialisation, so the variable is set before the test body starts and the
// forked children inherit it.
const bool kPlain = [] { return setenv("QL_CONSOLE", "plain", 1) == 0; }();

// Lengths run from 0 to max_len. The default lowest_byte of 1 keeps NUL out, since a NUL would end
// an argument early.
std::string RandomBytes(std::mt19937& rng, std::size_t max_len, int lowest_byte = 1) {
  // Biased towards the bytes the parser looks at.
  static const char kInteresting[] = "/=-^ \t\n\r/\\:,.aZ\xc3\xa9\xff";
  std::uniform_int_distribution<std::size_t> len_dist(0, max_len);
  // sizeof counts the closing NUL, so sizeof - 2 is the index of the last listed byte. coin gives
  // 0, 1 or 2, so about two bytes in three come from the list.
  std::uniform_int_distribution<int> byte(lowest_byte, 255), pick(0, sizeof kInteresting - 2), coin(0, 2);
  std::string s(len_dist(rng), '\0');
  for (char& c : s) c = coin(rng) ? kInteresting[pick(rng)] : static_cast<char>(byte(rng));
  return s;
}

TEST(ParserFuzz, RandomArgumentsAndResponseFilesEndCleanly) {
  qltest::ScratchDir scratch;
  const std::string dir = scratch.path();
  // The fixed seed repeats the same inputs from run to run, so a reported iteration number can be
  // replayed.
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<int> nargs(0, 12), kind(0, 9);
  for (int iteration = 0; iteration < 300; ++iteration) {
    std::vector<std::string> args = {"/usr/bin/QLFuzz"};
    int n = nargs(rng);
    for (int i = 0; i < n; ++i) {
      int k = kind(rng);
      if (k == 0) {
        std::string rsp = dir + "/r" + std::to_string(iteration) + "_" + std::to_string(i);
        std::ofstream(rsp, std::ios::binary) << RandomBytes(rng, 3000, 0);  // a file may hold NUL bytes
        args.push_back("^" + rsp);
      } else if (k == 1) {
        args.push_back("/" + RandomBytes(rng, 400));  // long names and values
      } else {
        std::string a = RandomBytes(rng, 40);
        // k from 2 to 5 makes a switch-like argument; 6 to 9 leaves the bytes as drawn.
        if (k < 6) a.insert(0, "/");
        args.push_back(a);
      }
    }
    // ProcessArgs can end the process, and parsing marks table entries as seen; a child per
    // iteration keeps both away from the loop.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, 1);
      // The console shows nothing until this is called, so the messages would not reach the screen
      // code.
      SetMayShow();
      static char data[140], user[10], opt[4];
      static unsigned char stat, quiet;
      SwitchDef table[] = {
          {"data", data, sizeof data, nullptr, nullptr, SW_VALUE},
          {"user", user, sizeof user, nullptr, nullptr, SW_VALUE | SW_UPPER},
          {"stat", nullptr, 0, &stat, nullptr, SW_NOVALUE},
          {"quiet", nullptr, 0, &quiet, nullptr, SW_INVERT},
          {"o", opt, sizeof opt, nullptr, nullptr, SW_REPEAT},
          {"chg", nullptr, 0, nullptr, [](const char* v) { PrintMsg("%s\n", v); }, SW_REPEAT},
          {"\xc3\xa9", nullptr, 0, nullptr, nullptr, 0},
          {nullptr, nullptr, 0, nullptr, nullptr, 0},
      };
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ProcessArgs(static_cast<int>(args.size()), argv.data(), table, 0, ProgramName(),
                  [](int count, char** list) {
                    for (int i = 1; i < count; ++i) PrintMsg("%s\n", list[i]);
                    return 0;
                  },
                  nullptr, [] { PrintMsg("usage\n"); });
      // Reached when ProcessArgs returns; the child must end here or it would go on with the
      // parent's loop.
      ExitProgram(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "iteration " << iteration << " died by signal "
                                   << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    int code = WEXITSTATUS(status);
    EXPECT_TRUE(code == 0 || code == kExitUsage || code == kExitNoFile)
        << "iteration " << iteration << " exit code " << code;
  }
}

}  // namespace
