// The security field: one security group, or a list of user and group
// codes where a code with the SecuritySuffix ("-" and the first letter of
// string 3698) must be a user.
#include <cstring>
#include <string>
#include <vector>

#include "lib/engine/dataset.h"
#include "qlwin/layout/control.h"
#include "lib/profile/validate.h"
#include "lib/report/report.h"

namespace {

// SplitSecurityList returns this for a list without codes and otherwise passes on the routine's
// result, so it must differ from the values a routine returns.
constexpr int kNoCodes = 512;

struct SecurityCheck {
  Stream* err;
};

// Called once per code by SplitSecurityList. Both lookups get a null stream, because a group code
// fails the user lookup first and would otherwise leave a message although it is valid. A marked
// code skips the group lookup.
int CheckOneSecurityCode(const char* code, bool marked, void* context) {
  auto* check = static_cast<SecurityCheck*>(context);
  if (CheckUserCode(code, nullptr) == kCheckValid) return kCheckValid;
  if (!marked && CheckSecurityGroup(code, nullptr) == kCheckValid) return kCheckValid;
  if (check->err != nullptr) {
    LogMsg(check->err, "Code (%s) in security field is not a valid user code%s.",
           NativeCopy(code).c_str(), marked ? "" : " or security group");
  }
  return kCheckInvalid;
}

}  // namespace

// Splits the list at blanks into at most kSecurityListMax codes before calling the routine, which
// is what makes the reverse order possible. The first non-zero result ends the walk and is
// returned.
int SplitSecurityList(const char* value, bool reverse, SecurityCodeRoutine routine,
                      void* context) {
  char suffixLetter[kStrMax];
  GetStr(kStrSecuritySuffix, 0, suffixLetter, sizeof suffixLetter, nullptr, nullptr);
  const char suffix[3] = {'-', suffixLetter[0], '\0'};
  bool haveSuffix = suffix[1] != '\0';

  struct Code {
    std::string text;
    bool marked;
  };
  std::vector<Code> codes;
  for (const char* p = value; *p != '\0' && codes.size() < kSecurityListMax;) {
    while (*p == ' ') ++p;
    if (*p == '\0') break;
    const char* end = p;
    while (*end != '\0' && *end != ' ') ++end;
    Code code{std::string(p, end), false};
    // With suffix letter U, "SMITH-U" becomes SMITH with marked set. Without a suffix letter the
    // text is kept whole.
    if (haveSuffix && code.text.size() >= 2 &&
        code.text.compare(code.text.size() - 2, 2, suffix) == 0) {
      code.marked = true;
      code.text.resize(code.text.size() - 2);
    }
    codes.push_back(std::move(code));
    p = end;
  }
  if (codes.empty()) return kNoCodes;
  for (size_t i = 0; i < codes.size(); ++i) {
    const Code& code = codes[reverse ? codes.size() - 1 - i : i];
    int rc = routine(code.text.c_str(), code.marked, context);
    if (rc != 0) return rc;
  }
  return 0;
}

int CheckSecurity(const char* value, Stream* err) {
  char mode[layout::control::kSecurityMode.width];
  layout::GetText(ReadControl(), layout::control::kSecurityMode, mode, sizeof mode);
  // Outside list mode the whole value is one group code, so it is neither split nor tried as a
  // user.
  if (!StrIs(kStrSecurityListMode, 0, mode, 0, nullptr, nullptr)) {
    return CheckSecurityGroup(value, err);
  }
  SecurityCheck check{err};
  int rc = SplitSecurityList(value, false, CheckOneSecurityCode, &check);
  if (rc == kNoCodes) {
    if (err != nullptr) LogMsg(err, "Security code (%s) is not valid.", NativeCopy(value).c_str());
    return kCheckInvalid;
  }
  return rc == 0 ? kCheckValid : kCheckInvalid;
}
