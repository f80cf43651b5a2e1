// The two-part error report of a failed engine call.
#include "lib/engine/engine_error.h"

#include <string>

#include "lib/console/console.h"
#include "lib/engine/held_logs.h"
#include "qlwin/qlwin.h"

void ReportEngError(int code, Stream* stream) {
  if (stream == nullptr) return;
  // The text is made before anything is written: writing to a log may ask
  // the engine about its write group.
  FilePrintf(stream, "%s", EngErrorReport(code).c_str());
  // The detail is in the report now: a held log that waited for it may be
  // committed out.
  MakeRoomInHeldLogs();
}
