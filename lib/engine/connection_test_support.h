// Test helpers for the connection layer: scratch directories, a real dataset
// made with the engine's admin calls, file streams that can be read back,
// and a child process whose exit code and transcript can be checked.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "lib/console/console.h"
#include "qlwin/layout/control.h"
#include "qlwin/layout/profile.h"
#include "qlwin/layout/screen.h"
#include "qlwin/layout/user.h"
#include "qlwin/qlwin.h"
#include "qlwin/qlwin_admin.h"

namespace conntest {

namespace fs = std::filesystem;

// A fresh directory, removed with everything in it at the end.
class ScratchDir {
 public:
  ScratchDir() {
    char tmpl[] = "/tmp/ql-connection-XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void WriteFile(const std::string& name, const std::string& text) {
  fs::create_directories(fs::path(name).parent_path());
  std::ofstream(name, std::ios::binary) << text;
}

inline std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A file stream into `name`, written directly (not held).
inline Stream* OpenTextStream(const std::string& name) {
  return StreamFromFile(std::fopen(name.c_str(), "w+"), name.c_str());
}

// What a stream made by OpenTextStream holds so far.
inline std::string StreamText(Stream* s) {
  std::FILE* f = StreamFile(s);
  std::fflush(f);
  long pos = std::ftell(f);
  std::rewind(f);
  std::string text(static_cast<std::size_t>(pos), '\0');
  std::size_t got = std::fread(text.data(), 1, text.size(), f);
  text.resize(got);
  std::fseek(f, pos, SEEK_SET);
  return text;
}

// The result of a child run: its exit code (or -signal) and everything it
// wrote on standard output and standard error.
struct ChildResult {
  int code;
  std::string output;

  // True when the output holds text; the transcript wraps rows at 80
  // columns, so line ends are ignored on both sides.
  bool Has(const std::string& text) const { return Flat(output).find(Flat(text)) != npos; }

  static constexpr std::size_t npos = std::string::npos;
  static std::string Flat(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '\n'), s.end());
    return s;
  }
};

// Runs body in a child process with standard input from /dev/null and
// standard output and error into one file; the child ends with body's
// ExitProgram, or with ExitProgram(0) when body returns.
inline ChildResult RunChild(const std::function<void()>& body) {
  char tmpl[] = "/tmp/ql-connection-out-XXXXXX";
  int out = mkstemp(tmpl);
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    ConsoleSetInput(0);
    SetMayShow();  // as after the banner: messages show
    body();
    ExitProgram(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(out);
  ChildResult r{WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status), ReadFile(tmpl)};
  unlink(tmpl);
  return r;
}

// Strings used by the tests (UTF-8 here; the engine keeps them internal).
inline const char* kTestStrings =
    "# test strings\n"
    "1\tDocument Number\n"
    "5\tDocument Type\n"
    "7\tM\xC3\xBCller\n"
    "8\tcaf\xC3\xA9 au lait\n"
    "9\t\n"
    "3630\tY\n"
    "3659\tI\n"
    "3680\tJan\n";

// A dataset in dir/ds with a control record (code DEMO, 0MM/DD/YY), the
// user JONES with screen MAIN and the user LOST whose screen does not
// exist, the screen MAIN, and profiles 100 and 101; plus the strings file
// dir/QUILLON.CTX. Leaves no dataset open.
inline void MakeDataset(const ScratchDir& dir) {
  WriteFile(dir / "QUILLON.CTX", kTestStrings);
  std::string ds = dir / "ds";
  unsigned char control[layout::control::kSize] = {};
  layout::PutText(control, layout::control::kSecurityMode, "N");
  layout::PutText(control, layout::control::kDatasetCode, "DEMO");
  layout::PutText(control, layout::control::kDateFormat, "0MM/DD/YY");
  layout::PutText(control, layout::control::kVersionsFlag, "Y");
  if (EngCreateDataset(ds.c_str(), control) != 0) std::abort();
  if (EngOpenDataset(ds.c_str(), (dir / "QUILLON.CTX").c_str(), nullptr, nullptr) != 0) {
    std::abort();
  }
  unsigned char user[layout::user::kSize] = {};
  layout::PutText(user, layout::user::kCode, "JONES");
  layout::PutText(user, layout::user::kFullName, "Ann Jones");
  layout::PutText(user, layout::user::kScreen, "MAIN");
  EngRawInsert(kTabUser, user);
  std::memset(user, 0, sizeof user);
  layout::PutText(user, layout::user::kCode, "LOST");
  layout::PutText(user, layout::user::kScreen, "NOSUCH");
  EngRawInsert(kTabUser, user);
  unsigned char screen[layout::screen::kSize] = {};
  layout::PutText(screen, layout::screen::kCode, "MAIN");
  screen[layout::screen::kLayoutTable.offset] = 7;  // a mark to recognise it by
  EngRawInsert(kTabScreen, screen);
  for (uint32_t doc : {100u, 101u}) {
    unsigned char profile[layout::profile::kSize] = {};
    layout::PutU32(profile, layout::profile::kDocNumber, doc);
    layout::PutText(profile, layout::profile::kName, doc == 100 ? "First" : "Second");
    EngRawInsert(kTabProfile, profile);
  }
  EngCloseDataset();
}

// Opens the dataset made by MakeDataset(dir) without a user; the engine's result.
inline int OpenMadeDataset(const ScratchDir& dir) {
  return EngOpenDataset((dir / "ds").c_str(), (dir / "QUILLON.CTX").c_str(), nullptr, nullptr);
}

}  // namespace conntest
