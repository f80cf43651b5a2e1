// The dataset's two path rules and its storage root made into steps over
// the bytes of a profile record, for EngBuildDocPath, which runs for every
// document a bulk run touches (QLFixLF builds the path of each one).
//
// Build writes the Location and File that BuildDocPathFromRules gives,
// straight into the record's fields, without strings in between. It takes
// no decisions of its own: whenever the rules would refuse the profile (an
// empty value, '/' or a control character in one, a level or file name that
// is not a name, a result longer than kDocPathMax) it writes nothing and
// says no, and the caller builds the path with BuildDocPathFromRules, which
// gives the reason.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qlwin/docpath_rule.h"
#include "qlwin/layout/coding.h"

class CompiledDocPath {
 public:
  // From the storage root (absolute, no trailing '/') and the parsed rules.
  void Compile(std::string_view root, const PathRule& location, const PathRule& file);
  // Location and File of the 573-byte profile into its own fields, each
  // zero-filled past its text: true. False when the rules refuse it (or
  // nothing was compiled); the record is then untouched.
  bool Build(void* profile) const;

 private:
  struct Step {
    enum class Kind : uint8_t { kLiteral, kDocNum, kVersion, kText } kind = Kind::kLiteral;
    std::string literal;   // kLiteral
    layout::Field field{};  // kText: the profile field
    uint32_t divisor = 1;  // numbers
    uint8_t width = 0;     // numbers: zero-padded to this many digits
  };
  static std::vector<Step> StepsOf(const PathRule& rule);
  // Appends the rule's text at out[*len..], never past cap; false when a
  // value is refused or the text would pass cap.
  static bool Expand(const std::vector<Step>& steps, const unsigned char* rec, char* out,
                     size_t* len, size_t cap);

  bool usable_ = false;
  std::string root_;  // the root and its '/'
  std::vector<Step> location_, file_;
};
