#include "fixloc/location_pairs.h"

#include <cstring>

#include "lib/replace/entry_text.h"
#include "fixloc/fix_program.h"
#include "lib/cmdline/cmdline.h"
#include "lib/console/console.h"
#include "lib/charset/utf8.h"
#include "lib/engine/dataset.h"
#include "lib/report/report.h"

namespace {

// A typed line that is not empty and can be stored as a pair text (asked
// again until one is given); `out` receives it in the internal set.
void AskPairText(const char* prompt, char* out) {
  char line[kSwitchValueSize];
  do {
    PrintMsg("%s", prompt);
    ReadLine(line, sizeof line);
  } while (line[0] == '\0' || !StoreEntryTextMsg(out, kPairTextSize, line));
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
  LocationPair& pair = table.pair[table.count];
  if (value[0] != '\0') {
    char from[kSwitchValueSize], to[kSwitchValueSize];
    if (!SplitLocationPair(value, from, to, kSwitchValueSize)) {
      PrintMsg("No To value given. (%s)\n", value);
      UsageError();
    }
    if (g_program.debug) PrintMsg("\nNoval switch value is: (%s)\n", value);
    if (g_program.debug) {
      PrintMsg("From Noval switch value is: %s\n", from);
      PrintMsg("To is: %s\n", to);
    }
    // An empty From never occurs in a Location: such a pair (",NEW", ",,")
    // would do nothing at all, so it is refused like a pair without To.
    if (from[0] == '\0') {
      PrintMsg("No From value given. (%s)\n", value);
      UsageError();
    }
    // A text cut or with '?' for a character would edit the wrong Locations.
    if (!StoreEntryTextMsg(pair.from, kPairTextSize, from) ||
        !StoreEntryTextMsg(pair.to, kPairTextSize, to))
      UsageError();
  } else {
    ClearScreen();
    Banner(kFixProgram.name, kFixProgram.version, kFixProgram.build);
    if (g_program.debug) PrintMsg("\nNoval switch value is: (%s)\n", value);
    AskPairText("\nFrom Value: ", pair.from);
    AskPairText("To Value: ", pair.to);
  }
  ++table.count;
}
