// Opening and closing the dataset, its control record, profiles by number and
// a user's screen definition; the group-commit wiring of a connected program.
#include "lib/engine/dataset.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "lib/console/console.h"
#include "lib/engine/dry_run.h"
#include "lib/engine/held_logs.h"
#include "lib/engine/lost_work.h"
#include "qlwin/layout/profile.h"
#include "qlwin/layout/screen.h"
#include "qlwin/layout/user.h"
#include "qlwin/qlwin.h"
#include "lib/report/report.h"

namespace {

unsigned char* g_control = nullptr;
bool g_wired = false;

// The console is about to block for the user: whatever was written must be
// in the dataset (and its log lines on disk) before the user is asked. Work
// that could not be kept ends the run here, before anyone is asked anything.
void CommitBeforeWait(void*) {
  CommitAndReleaseLogs();
  StopIfWorkLost(StdErr);
}

// The last exit handler (registered before the program's own): commits what
// the program's handlers left and writes out what logs are still held; a
// run that lost work (also at its final commit or close) ends with exit code 7.
void CommitAtExit(void*) {
  CommitAndReleaseLogs();
  ExitIfWorkLost();
}

void WireGroupCommit() {
  if (g_wired) return;
  g_wired = true;
  SetWaitHook(CommitBeforeWait, nullptr);
  AddExitHandler(CommitAtExit, nullptr);
  InstallEngineHooks();
}

}  // namespace

void ConnectDataset(const char* program_path, char* data_path, char* strings_path,
                    char* personal_strings_path, bool* open_indicator, char* user_name) {
  if (data_path[0] == '\0') FindDataPath(program_path, data_path);
  FindStrings(program_path, strings_path);
  ConvertStrings(kToInternal, data_path, strings_path, personal_strings_path, nullptr);
  // Never grows, so the user name's buffer size does not matter here.
  if (user_name != nullptr) ConvertStrings(kToInternal, user_name, nullptr);
  WireGroupCommit();
  if (open_indicator != nullptr) {
    OpenDataset(data_path, open_indicator, strings_path, personal_strings_path, user_name,
                kHowFatal, StdErr);
  }
}

int OpenDataset(const char* data_path, bool* open_indicator, const char* strings_path,
                const char* personal_strings_path, const char* user_name, int how,
                Stream* stream) {
  errno = 0;
  int rc = EngOpenDataset(data_path, strings_path, personal_strings_path, user_name);
  if (rc == 0) {
    if (open_indicator != nullptr) *open_indicator = true;
    // A dry run's dataset refuses every write: nothing it missed can change it.
    if (!DryRun()) return kDone;
    rc = EngSetReadOnly(1);
    if (rc == 0) return kDone;
  }
  // The conversions leave the engine's last error for ReportEngError.
  LogMsg(stream, "ERROR: trying to open dataset %s", NativeCopy(data_path).c_str());
  LogMsg(stream, "       QL string file was %s.", NativeCopy(strings_path).c_str());
  if (personal_strings_path != nullptr) {
    LogMsg(stream, "       Personal string file was %s.",
           NativeCopy(personal_strings_path).c_str());
  }
  if (user_name != nullptr && user_name[0] != '\0') {
    LogMsg(stream, "       User name was %s.", NativeCopy(user_name).c_str());
  }
  ReportEngError(rc, stream);
  if (how == kHowFatal) ExitProgram(kExitNoDataset);
  return kFailed;
}

int CloseDataset(bool* open_indicator, int how, Stream* stream) {
  std::free(g_control);
  g_control = nullptr;
  int rc = EngCloseDataset();
  if (open_indicator != nullptr) *open_indicator = false;
  if (rc == 0) return kDone;
  LogMsg(stream, "Error closing the dataset.");
  ReportEngError(rc, stream);
  NoteCloseFailureReported();
  if (how == kHowFatal) ExitProgram(kExitDatasetClose);
  return kFailed;
}

int EndDataset(bool* open_indicator) {
  bool failed = false;
  if (open_indicator != nullptr && *open_indicator) {
    failed = CloseDataset(open_indicator, kHowReport, StdErr) != kDone;
  }
  int rc = EngShutdown(2);
  if (rc != 0) {
    LogMsg(StdErr, "Error closing the dataset.");
    ReportEngError(rc, StdErr);
    NoteCloseFailureReported();
    failed = true;
  }
  // The remaining exit handlers still run; the run's code is 7.
  if (failed) ExitProgram(kExitDatasetClose);
  return rc;
}

const unsigned char* ReadControl() {
  if (g_control != nullptr) return g_control;
  auto* buffer = static_cast<unsigned char*>(std::calloc(1, kControlSize));
  if (buffer == nullptr) {
    FatalMsg(kExitNoMemory, StdErr, "Out of memory.  Can't Read Control file.\n");
  }
  int rc = EngReadControl(buffer);
  if (rc != 0) {
    std::free(buffer);
    LogMsg(StdErr, "ERROR: Can't read control file.\n");
    ReportEngError(rc, StdErr);
    ExitProgram(kExitFatal);
  }
  g_control = buffer;
  return g_control;
}

int ReadProfile(uint32_t number, void* profile, Stream* stream) {
  StopIfWorkLost(stream);
  std::memset(profile, 0, layout::profile::kSize);
  layout::PutU32(profile, layout::profile::kDocNumber, number);
  int rc = EngGetEqual(kTabProfile, 1, profile);
  // A group the engine's timer could not commit is told at this read's
  // start: the walk stops here, not one document later.
  StopIfWorkLost(stream);
  if (rc == 0) return kDone;
  if (stream != nullptr) {
    LogMsg(stream, "Error reading profile for document %lu.", static_cast<unsigned long>(number));
    ReportEngError(rc, stream);
  }
  std::memset(profile, 0, layout::profile::kSize);
  return kFailed;
}

int FindUserScreen(const char* user_code, void* screen, Stream* stream) {
  unsigned char user[layout::user::kSize] = {};
  layout::PutText(user, layout::user::kCode, user_code);
  EngNormalizeKey(layout::FieldPtr(user, layout::user::kCode));
  int rc = EngGetEqual(kTabUser, 1, user);
  if (rc != 0) {
    if (stream != nullptr) {
      LogMsg(stream, "Could not find user %s.", NativeCopy(user_code).c_str());
      ReportEngError(rc, stream);
    }
    return kFailed;
  }
  char code[layout::user::kScreen.width];
  layout::GetText(user, layout::user::kScreen, code, sizeof code);
  std::memset(screen, 0, layout::screen::kSize);
  layout::PutText(screen, layout::screen::kCode, code);
  rc = EngGetEqual(kTabScreen, 1, screen);
  if (rc != 0) {
    if (stream != nullptr) {
      LogMsg(stream, "Could not find the screen definition %s.", NativeCopy(code).c_str());
      ReportEngError(rc, stream);
    }
    return kFailed;
  }
  return kDone;
}
