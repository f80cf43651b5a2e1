/*
 * Maps a print field number to its name through a table indexed by that number, and tells profile
 * fields from the rest by number alone.
 */
#include "admin/print_fields.h"

namespace {

// An entry's position is its field number, so inserting or moving one renames the fields after it.
const char* const kNames[kPrintFieldCount] = {
    "DocNumber",   "author",      "security",    "type",           "application",
    "Location",    "File",        "name",        "Custom01",       "Custom02",
    "custom03",    "custom04",    "custom05",    "custom06",       "custom07",
    "custom08",    "custom09",    "custom10",    "custom11",       "custom12",
    "custom13",    "custom14",    "custom15",    "custom16",       "datecreated",
    "creator",     "daterevised", "revisor",     "InUse",          "status",
    "ArcDate",     "ArcDir",      "IndexQueueDate", "VersionNumber", "environment",
    "homeDS",      "HomeDocNumber", "CompoundNumber", "filesize",    "comment",
    "retention"};

}  // namespace

// Out of range gives an empty string, never null.
const char* PrintFieldName(int n) {
  return n >= 0 && n < kPrintFieldCount ? kNames[n] : "";
}

bool PrintFieldIsProfileField(int n) { return n >= 0 && n <= 37; }
