#include "fixloc/location_pairs.h"

#include <cstring>

#include "change/replace/first_occurrence.h"
#include "lib/cmdline/cmdline.h"
#include "lib/console/console.h"
#include "lib/console/utf8.h"
#include "lib/engine/dataset.h"
#include "lib/report/report.h"

namespace {

// A typed line that is not empty (asked again until one is given).
void AskPairText(const char* prompt, char* out, std::size_t size) {
  do {
    PrintMsg("%s", prompt);
    ReadLine(out, size);
  } while (out[0] == '\0');
}

void StorePairText(char* out, const char* native) {
  char internal[kSwitchValueSize];
  CopyCut(internal, sizeof internal, native);
  ConvertText(kToInternal, internal, sizeof internal);
  PutFieldText(out, kPairTextSize, internal);  // one byte a character
}

}  // namespace

bool SplitLocationPair(const char* value, char* from, char* to, std::size_t size) {
  const char* comma = std::strchr(value, ',');
  SplitItem(from, size, value, ',');
  if (comma == nullptr || comma[1] == '\0') {
    to[0] = '\0';
    return false;
  }
  SplitItem(to, size, comma + 1, ',');
  return true;
}

void NovalSwitch(const char* value) {
  LocationPairTable& table = g_fixRun.pairs;
  if (table.count >= kMaxLocationPairs) {
    PrintMsg("\nToo Many /NOVAL switches.  Only %d allowed.\n", kMaxLocationPairs);
    ExitProgram(kExitTooManyPairs);
  }
  char from[kSwitchValueSize], to[kSwitchValueSize];
  if (value[0] != '\0') {
    if (!SplitLocationPair(value, from, to, kSwitchValueSize)) {
      PrintMsg("No To value given. (%s)\n", value);
      UsageError();
    }
    if (g_fix.debug) PrintMsg("\nNoval switch value is: (%s)\n", value);
    if (g_fix.debug) {
      PrintMsg("From Noval switch value is: %s\n", from);
      PrintMsg("To is: %s\n", to);
    }
  } else {
    ClearScreen();
    Banner("QLFixLF", 400, 20);
    if (g_fix.debug) PrintMsg("\nNoval switch value is: (%s)\n", value);
    AskPairText("\nFrom Value: ", from, sizeof from);
    AskPairText("To Value: ", to, sizeof to);
  }
  LocationPair& pair = table.pair[table.count];
  StorePairText(pair.from, from);
  StorePairText(pair.to, to);
  ++table.count;
}
