// ql-mangen: the build's manual-page generator (man/README.md).
//   ql-mangen [--source TEXT] PAGE.md OUT   writes the roff page OUT
//   ql-mangen --switches PAGE.md            the page's switch list
//   ql-mangen --commands PAGE.md            the page's command list
//   ql-mangen --examples PAGE.md            the page's example commands
// Included files are read relative to the page's directory. Exit code 0,
// or 1 with a message on standard error.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "man/gen/page_facts.h"
#include "man/gen/page_source.h"
#include "man/gen/roff_writer.h"

namespace {

int Fail(const std::string& why) {
  std::fprintf(stderr, "ql-mangen: %s\n", why.c_str());
  return 1;
}

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Writes to OUT.tmp and renames, so a failed run leaves no half page.
bool WriteFile(const std::string& path, const std::string& text) {
  std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) return false;
  }
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

void PrintLines(const std::vector<std::string>& lines) {
  for (const std::string& l : lines) std::printf("%s\n", l.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string mode, source = "Quillon";
  if (!args.empty() && (args[0] == "--switches" || args[0] == "--commands" ||
                        args[0] == "--examples")) {
    mode = args[0];
    args.erase(args.begin());
  } else if (args.size() >= 2 && args[0] == "--source") {
    source = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.size() != (mode.empty() ? 2u : 1u))
    return Fail("usage: ql-mangen [--source TEXT] PAGE.md OUT | --switches|--commands|--examples PAGE.md");
  const std::string& path = args[0];
  Page page;
  std::string error;
  if (!ReadPage(path, DirectoryOf(path), &page, &error)) return Fail(error);
  std::string expected = page.name + "." + page.section + ".md";
  if (BaseName(path) != expected)
    return Fail(path + ": the title names " + page.name + "(" + page.section +
                "), so the file must be called " + expected);
  if (mode == "--switches") {
    std::vector<std::string> lines;
    if (!SwitchList(page, &lines, &error)) return Fail(error);
    PrintLines(lines);
    return 0;
  }
  if (mode == "--commands") {
    PrintLines(CommandList(page));
    return 0;
  }
  if (mode == "--examples") {
    PrintLines(ExampleCommands(page));
    return 0;
  }
  std::string roff;
  if (!WriteRoff(page, source, BaseName(path), &roff, &error)) return Fail(error);
  if (!WriteFile(args[1], roff)) return Fail("cannot write " + args[1]);
  return 0;
}
