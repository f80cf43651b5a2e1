// Fuzz target: the launcher's positional arguments (the words of the input,
// one per line) through ParseArguments, and the program's argument vector
// through BuildWords. Numbers that parse print back as their digits; the
// vector holds the program, the paths and every further argument in order.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "crepro/cre_documents.h"
#include "crepro/cre_launch.h"

namespace {

void Require(bool ok) {
  if (!ok) __builtin_trap();
}

// The digits without leading zeros ("0" for all zeros).
std::string Canonical(const char* digits) {
  std::string s = digits;
  std::size_t first = s.find_first_not_of('0');
  return first == std::string::npos ? "0" : s.substr(first);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> words = {"qlcrepro"};
  std::size_t start = 0;
  while (start <= text.size() && words.size() < 40) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  std::vector<char*> list;
  for (std::string& w : words) list.push_back(w.data());
  list.push_back(nullptr);
  int count = static_cast<int>(words.size());

  CreRun run;
  ArgumentCheck check = ParseArguments(count, list.data(), run);
  if (check.error != ArgumentError::kNone) return 0;
  Require(std::to_string(run.first.number) == Canonical(list[1]));
  Require(std::to_string(run.first.version) == Canonical(list[2]));
  if (run.hasSecond) Require(std::to_string(run.second.number) == Canonical(list[3]));
  Require(run.extraCount >= 0 && run.extra + run.extraCount == list.data() + count);

  const std::string first = "/s/a.001", second = run.hasSecond ? "/s/b.001" : "", made = "/s/n.001";
  for (const char* comspec : {static_cast<const char*>(nullptr), "cmd"}) {
    LaunchWords w =
        BuildWords(run.program, first, second, made, run.extra, run.extraCount, comspec);
    Require(w.batch == IsBatchName(run.program));
    std::size_t paths = run.hasSecond ? 3 : 2;
    std::size_t lead = w.batch ? (comspec ? 3 : 2) : 1;
    Require(w.words.size() == lead + paths + static_cast<std::size_t>(run.extraCount));
    Require(w.words[lead - 1] == run.program);
    Require(w.firstExtra == static_cast<int>(lead + paths));
    for (int i = 0; i < run.extraCount; ++i) Require(w.words[w.firstExtra + i] == run.extra[i]);
  }
  return 0;
}
