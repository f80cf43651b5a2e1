// ql-test-console: runs the console and report routines named by its
// positional arguments, one action per argument, in order:
//   clear | banner=VER:BUILD | print=TEXT | center=TEXT | status=OPTS:TEXT
//   usage=VER:MASK:TEXT | key=OPTS | wait | poll | readline=CAP | ask=TEXT
//   press=OPTS | abort-loop | logscreen=TEXT | lognull=TEXT
//   log=FILE:TEXT (opened "w" once, kept, closed by an exit handler)
//   hold | release | discard (hold mode of that log)
//   fatal=CODE:TEXT (on the screen) | fatal-log=CODE:TEXT (on the log)
//   open=HOW:TITLE:FILE | dump=FINAL:TEXT | exists=FILE | remove=FILE
//   handler=TEXT (exit handler printing TEXT) | handler-exit=CODE | handler-hang
//   exit=CODE | sleep (waits for a signal, polling like a long run)
// TEXT takes the escapes \n \r \t \b \a \\ and \xHH. Each action that gets a
// result prints it on one line.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lib/cmdline/cmdline.h"

namespace {

Stream* g_log = nullptr;
// Contexts of the exit handlers; stable addresses until the end of the run.
std::deque<std::string> g_handler_texts;
std::deque<int> g_handler_codes;

std::string Unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    char c = s[++i];
    switch (c) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'b': out += '\b'; break;
      case 'a': out += '\a'; break;
      case 'x':
        if (i + 2 < s.size() + 1) {
          out += static_cast<char>(std::strtol(s.substr(i + 1, 2).c_str(), nullptr, 16));
          i += 2;
        }
        break;
      default: out += c;
    }
  }
  return out;
}

// Splits "a:b:rest" into n fields, the last one taking the rest.
std::vector<std::string> Fields(const std::string& s, int n) {
  std::vector<std::string> f;
  std::size_t pos = 0;
  for (int i = 0; i < n - 1; ++i) {
    std::size_t c = s.find(':', pos);
    if (c == std::string::npos) break;
    f.push_back(s.substr(pos, c - pos));
    pos = c + 1;
  }
  f.push_back(s.substr(pos));
  while (static_cast<int>(f.size()) < n) f.push_back("");
  return f;
}

int Num(const std::string& s) { return static_cast<int>(std::strtol(s.c_str(), nullptr, 0)); }

void CloseLogHandler(void*) {
  if (g_log) {
    PrintMsg("closing log\n");
    CloseFile(g_log);
    g_log = nullptr;
  }
}

void PrintHandler(void* ctx) { PrintMsg("exit handler %s\n", static_cast<std::string*>(ctx)->c_str()); }
void ExitingHandler(void* ctx) {
  PrintMsg("exit handler exits with %d\n", *static_cast<int*>(ctx));
  ExitProgram(*static_cast<int*>(ctx));
}

// An exit handler that never finishes (a close that hangs): only a second
// signal ends the run.
void HangingHandler(void*) {
  PrintMsg("closing slowly\n");
  for (;;) ::pause();
}

void Usage() {
  UsageLine(400, 31, "Usage: ql-test-console action...\n");
  ExitProgram(kExitUsage);
}

void Act(const std::string& action) {
  std::size_t eq = action.find('=');
  std::string verb = action.substr(0, eq);
  std::string arg = eq == std::string::npos ? "" : action.substr(eq + 1);
  if (verb == "clear") {
    ClearScreen();
  } else if (verb == "banner") {
    auto f = Fields(arg, 2);
    Banner("QLTestCon", Num(f[0]), Num(f[1]));
  } else if (verb == "print") {
    PrintMsg("%s", Unescape(arg).c_str());
  } else if (verb == "center") {
    CenterPrintf(StdOut, "%s", Unescape(arg).c_str());
    PrintMsg("\n");
  } else if (verb == "status") {
    auto f = Fields(arg, 2);
    StatusMsg(Num(f[0]), "%s", Unescape(f[1]).c_str());
  } else if (verb == "usage") {
    auto f = Fields(arg, 3);
    int n = UsageLine(Num(f[0]), Num(f[1]), "%s", Unescape(f[2]).c_str());
    PrintMsg("usage gave %d\n", n);
  } else if (verb == "key") {
    int k = GetKey(Num(arg));
    PrintMsg("key %d\n", k);
  } else if (verb == "wait") {
    PrintMsg("wait %d\n", WaitKey());
  } else if (verb == "poll") {
    PrintMsg("poll %d\n", PollKey());
  } else if (verb == "readline") {
    std::vector<char> buf(static_cast<std::size_t>(std::max(1, Num(arg))));
    ReadLine(buf.data(), buf.size());
    PrintMsg("line [%s]\n", buf.data());
  } else if (verb == "ask") {
    int a = AskYesNo(Unescape(arg).c_str());
    PrintMsg("answer %d\n", a);
  } else if (verb == "press") {
    int k = PressAKey(Num(arg));
    PrintMsg("pressed %d\n", k);
  } else if (verb == "abort-loop") {
    // A long run: the status line counts documents, CheckAbort between them.
    for (unsigned long doc = 1;; ++doc) {
      StatusMsg(0, "Doc: %8lu", doc);
      CheckAbort();
      ::usleep(20000);
    }
  } else if (verb == "sleep") {
    for (;;) {
      PollKey();
      ::usleep(10000);
    }
  } else if (verb == "logscreen") {
    LogMsg(StdOut, "%s", Unescape(arg).c_str());
  } else if (verb == "lognull") {
    LogMsg(nullptr, "%s", Unescape(arg).c_str());
    PrintMsg("lognull done\n");
  } else if (verb == "log") {
    auto f = Fields(arg, 2);
    if (!g_log) {
      g_log = OpenFileMsg(f[0].c_str(), "w", "Test Log", kOpenFatal, nullptr);
      AddExitHandler(CloseLogHandler, nullptr);
    }
    LogMsg(g_log, "%s", Unescape(f[1]).c_str());
  } else if (verb == "hold") {
    StreamHold(g_log, true);
  } else if (verb == "release") {
    PrintMsg("release %d\n", StreamRelease(g_log));
  } else if (verb == "discard") {
    StreamDiscard(g_log);
  } else if (verb == "fatal") {
    auto f = Fields(arg, 2);
    FatalMsg(Num(f[0]), StdErr, "%s", Unescape(f[1]).c_str());
  } else if (verb == "fatal-log") {
    auto f = Fields(arg, 2);
    FatalMsg(Num(f[0]), g_log, "%s", Unescape(f[1]).c_str());
  } else if (verb == "open") {
    auto f = Fields(arg, 3);
    Stream* s = OpenFileMsg(f[2].c_str(), "r", f[1].c_str(), Num(f[0]), StdOut);
    PrintMsg("%s\n", s ? "opened" : "no file");
    CloseFile(s);
  } else if (verb == "dump") {
    auto f = Fields(arg, 2);
    std::string text = Unescape(f[1]);
    DumpChars(text.data(), text.size(), StdOut, Num(f[0]));
  } else if (verb == "exists") {
    PrintMsg("exists %d\n", FileExists(arg.c_str()) ? 1 : 0);
  } else if (verb == "remove") {
    PrintMsg("remove %d\n", RemoveFile(arg.c_str()));
  } else if (verb == "handler") {
    AddExitHandler(PrintHandler, &g_handler_texts.emplace_back(arg));
  } else if (verb == "handler-exit") {
    AddExitHandler(ExitingHandler, &g_handler_codes.emplace_back(Num(arg)));
  } else if (verb == "handler-hang") {
    AddExitHandler(HangingHandler, nullptr);
  } else if (verb == "exit") {
    ExitProgram(Num(arg));
  } else {
    PrintMsg("unknown action %s\n", verb.c_str());
  }
}

int Run(int count, char** list) {
  for (int i = 1; i < count; ++i) Act(list[i]);
  return 0;
}

int Main(int argc, char** argv) {
  return ProcessArgs(argc, argv, nullptr, 0, ProgramName(), Run, nullptr, Usage);
}

}  // namespace

int main(int argc, char** argv) { return RunProgram("QLTestCon", argc, argv, Main); }
