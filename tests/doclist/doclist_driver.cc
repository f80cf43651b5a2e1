// ql-test-doclist: walks its Document Specification List with
// ProcessDocumentList (or, with /expand, ExpandDocumentList) and prints each
// document it is handed and the walk's result, so that scripts can compare
// transcripts verbatim.
//   /flags=<hex>  ListFilterFlags (default 0FD, the change program's)
//   /stop=<n>     the routine returns 1 for document n
#include <cstdlib>

#include "lib/cmdline/cmdline.h"
#include "lib/doclist/doclist.h"
#include "lib/engine/dataset.h"

namespace {

// Static storage starts these buffers zeroed, so a switch that was not given leaves an empty
// string, which the code below tests for.
char g_data[kDatasetPathSize], g_strdir[kDatasetPathSize], g_user[kDatasetPathSize];
char g_flags[16], g_stop[16];
unsigned char g_expand;
// Shared by address between ConnectDataset in Init and EndDataset in CloseAll, so it must outlive
// the exit handlers.
bool g_open = false;

void Usage() {
  UsageLine(400, 31, "Usage: %s [/expand] [/flags=<hex>] [/stop=<n>] <list>\n", ProgramName());
  ExitProgram(kExitUsage);
}

void Help(const char*) { Usage(); }

// The sizeof values must match their buffers, and the entry with a null name ends the table.
SwitchDef g_switches[] = {
    {"data", g_data, sizeof g_data, nullptr, nullptr, SW_VALUE | SW_PATH},
    {"strdir", g_strdir, sizeof g_strdir, nullptr, nullptr, SW_VALUE | SW_PATH},
    {"user", g_user, sizeof g_user, nullptr, nullptr, SW_VALUE | SW_UPPER},
    {"flags", g_flags, sizeof g_flags, nullptr, nullptr, SW_VALUE},
    {"stop", g_stop, sizeof g_stop, nullptr, nullptr, SW_VALUE},
    {"expand", nullptr, 0, &g_expand, nullptr, SW_NOVALUE},
    {"?", nullptr, 0, nullptr, Help, SW_HELP},
    {nullptr, nullptr, 0, nullptr, nullptr, 0},
};

// Without /stop this parses an empty string and gives 0, so callers also test g_stop[0]; otherwise
// document 0 would end the walk.
DocNumber StopAt() { return static_cast<DocNumber>(std::strtoul(g_stop, nullptr, 10)); }

int OnDocument(DocNumber doc, void*) {
  PrintMsg("doc %lu\n", static_cast<unsigned long>(doc));
  return doc == StopAt() && g_stop[0] != '\0' ? 1 : 0;
}

int OnProfile(ProfileRecord* profile, void*) {
  DocNumber doc = ProfileDocNumber(*profile);
  PrintMsg("profile %lu %s\n", static_cast<unsigned long>(doc),
           NativeCopy(ProfileText(*profile, layout::profile::kName)).c_str());
  return doc == StopAt() && g_stop[0] != '\0' ? 1 : 0;
}

void CloseAll(void*) { EndDataset(&g_open); }

void Init(const char* programPath) {
  ConnectDataset(programPath, g_data, g_strdir, nullptr, &g_open, g_user);
  AddExitHandler(CloseAll, nullptr);
}

int Run(int, char** list) {
  // Base 16 needs no prefix: /flags=FD and /flags=0FD both give 253. Only the ProcessDocumentList
  // walk takes flags; with /expand they have no effect.
  unsigned flags = g_flags[0] != '\0' ? std::strtoul(g_flags, nullptr, 16) : 0x0FD;
  // list[0] is not a positional argument, so the specifications start at list + 1.
  int rc = g_expand ? ExpandDocumentList(list + 1, OnDocument, nullptr, g_user, StdErr)
                    : ProcessDocumentList(list + 1, OnProfile, nullptr, flags, g_user, StdErr);
  PrintMsg("result %d\n", rc);
  // The walk's result is only printed; Run returns 0 even when /stop ends the walk.
  return 0;
}

int DocListMain(int argc, char** argv) {
  SetMayShow();
  // The 1 is the minimum number of positional arguments.
  return ProcessArgs(argc, argv, g_switches, 1, ProgramName(), Run, Init, Usage);
}

}  // namespace

int main(int argc, char** argv) { return RunProgram("QLDocList", argc, argv, DocListMain); }
