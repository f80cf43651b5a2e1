// Our summary reader against an independent one: Debian's wpd2raw (package
// libwpd-tools) prints a 6.0 file's summary as one setDocumentMetaData(...)
// line, its keys in sorted order and empty values left out. On generated
// 6.0 files the line made from our reader's fields must be that line
// exactly, so the two agree on every field. wpd2raw shows no summary for
// 5.1 files; for those it only confirms that the prefix and the index we
// write are well-formed.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "lib/testing/death_tests.h"
#include "lib/testing/scratch.h"
#include "lib/wpsumm/fixture/wp_fixture.h"
#include "lib/wpsumm/wpsumm.h"

namespace {

using namespace wpfixture;

struct ToolRun {
  int status = -1;
  std::string out;
};

ToolRun Wpd2raw(const std::string& path) {
  ToolRun r;
  std::string command = "wpd2raw '" + path + "' 2>&1";
  std::FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return r;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  r.status = pclose(p);
  return r;
}

// The setDocumentMetaData line of wpd2raw's output, or "".
std::string MetaDataLine(const std::string& out) {
  std::size_t at = out.find("setDocumentMetaData(");
  if (at == std::string::npos) return "";
  std::size_t end = out.find('\n', at);
  return out.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The line wpd2raw would print for what our reader read.
std::string LineOf(const WPSumm& s) {
  const std::vector<std::pair<const char*, const char*>> keys = {
      {"dc:creator", s.Typist},
      {"dc:description", s.Abstract},
      {"dc:subject", s.Subject},
      {"librevenge:account", s.Account},
      {"librevenge:descriptive-name", s.Name},
      {"librevenge:descriptive-type", s.Type},
      {"meta:initial-creator", s.Auth},
      {"meta:keyword", s.Keywords},
  };
  std::string line = "setDocumentMetaData(";
  bool first = true;
  for (const auto& [key, value] : keys) {
    if (value[0] == '\0') continue;
    if (!first) line += ", ";
    line += std::string(key) + ": " + value;
    first = false;
  }
  return line + ")";
}

bool HaveWpd2raw() { return std::system("command -v wpd2raw >/dev/null 2>&1") == 0; }

// Printable text of length 0..max (blanks included, leading and trailing).
std::string RandomText(std::mt19937& rng, std::size_t max) {
  std::uniform_int_distribution<std::size_t> len(0, max);
  std::uniform_int_distribution<int> ch(0x20, 0x7E);
  std::string s(len(rng), ' ');
  for (char& c : s) c = static_cast<char>(ch(rng));
  return s;
}

TEST(Wpd2rawTest, AgreesWithOurReaderOnEveryFieldOfGenerated60Files) {
  ASSERT_TRUE(HaveWpd2raw()) << "wpd2raw is missing: apt-get install libwpd-tools";
  qltest::ScratchDir dir;
  std::mt19937 rng(1994);
  std::vector<Values> sets = {SampleValues(), Values{}, Values{"  Padded name  ", "T", "", "", "",
                                                             "", "", "k"}};
  for (int i = 0; i < 60; ++i) {
    sets.push_back(Values{RandomText(rng, 255), RandomText(rng, 40), RandomText(rng, 255),
                          RandomText(rng, 20), RandomText(rng, 20), RandomText(rng, 1023),
                          RandomText(rng, 30), RandomText(rng, 255)});
  }
  int index = 0;
  for (const Values& v : sets) {
    std::string path = dir / ("doc" + std::to_string(index++) + ".wpd");
    ASSERT_TRUE(WriteFile(path, Write60({.values = v, .packetsBefore = index % 3}).bytes));
    WPSumm summary;
    ASSERT_EQ(ReadWPSumm(path.c_str(), &summary, nullptr), 0) << path;
    ToolRun r = Wpd2raw(path);
    ASSERT_EQ(r.status, 0) << path << "\n" << r.out;
    EXPECT_EQ(MetaDataLine(r.out), LineOf(summary)) << path;
  }
}

TEST(Wpd2rawTest, ReadsOurGenerated51FilesAsWellFormedDocuments) {
  ASSERT_TRUE(HaveWpd2raw()) << "wpd2raw is missing: apt-get install libwpd-tools";
  qltest::ScratchDir dir;
  for (int before : {0, 1, 3, 4, 9}) {
    std::string path = dir / ("doc" + std::to_string(before) + ".wpd");
    ASSERT_TRUE(WriteFile(path, Write51({.values = SampleValues(), .packetsBefore = before}).bytes));
    WPSumm summary;
    EXPECT_EQ(ReadWPSumm(path.c_str(), &summary, nullptr), 0);
    ToolRun r = Wpd2raw(path);
    EXPECT_EQ(r.status, 0) << path << "\n" << r.out;
    EXPECT_NE(r.out.find("insertText(text: Hello)"), std::string::npos) << r.out;
  }
  // It refuses what is damaged: an index block chain that leads out of the
  // file fails in both readers.
  Image img = Write51({.values = SampleValues(), .packetsBefore = 5});
  std::string bytes = img.bytes;
  bytes[img.blocks[0] + 9] = '\x7F';  // next block far beyond the end
  std::string path = dir / "damaged.wpd";
  ASSERT_TRUE(WriteFile(path, bytes));
  WPSumm summary;
  EXPECT_EQ(ReadWPSumm(path.c_str(), &summary, nullptr), 200);
  EXPECT_NE(Wpd2raw(path).status, 0);
}

}  // namespace
