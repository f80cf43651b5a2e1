// The in-use and status letters: first characters of their strings.
#include "lib/engine/product_strings.h"
#include "lib/profile/profile_record.h"

namespace {

// These must match the initial values in ProfileLetters. A number outside the six gives NUL.
char DefaultLetter(int stringNumber) {
  switch (stringNumber) {
    case kStrInternal: return 'I';
    case kStrExternal: return 'E';
    case kStrArchived: return 'A';
    case kStrNotInUse: return 'N';
    case kStrInUse: return 'Y';
    case kStrCheckedOut: return 'C';
    default: return '\0';
  }
}

}  // namespace

// An empty result from GetStr selects the default letter; otherwise only the first byte is used,
// so a text "Yes" gives Y.
char ProfileLetter(int stringNumber) {
  char s[kStrMax];
  GetStr(stringNumber, kStrDefault, s, sizeof s, nullptr, nullptr);
  return s[0] != '\0' ? s[0] : DefaultLetter(stringNumber);
}

// Nothing is kept here between calls, so loops should hold on to the result.
ProfileLetters ReadProfileLetters() {
  ProfileLetters l;
  l.internal = ProfileLetter(kStrInternal);
  l.external = ProfileLetter(kStrExternal);
  l.archived = ProfileLetter(kStrArchived);
  l.notInUse = ProfileLetter(kStrNotInUse);
  l.inUse = ProfileLetter(kStrInUse);
  l.checkedOut = ProfileLetter(kStrCheckedOut);
  return l;
}
