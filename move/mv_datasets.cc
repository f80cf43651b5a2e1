// Switching between the source and the destination dataset.
#include "move/mv_datasets.h"

#include "lib/console/console.h"
#include "lib/engine/dataset.h"
#include "lib/program/program.h"
#include "qlwin/qlwin.h"

const char* DatasetPath(OpenSide side) {
  return side == OpenSide::kDest ? g_mv.dest : g_program.data;
}

int CloseOpenDataset(int how) {
  if (g_mvRun.open == OpenSide::kNone) return kDone;
  if (CloseDataset(&g_program.datasetOpen, kHowReport, StdErr) == kDone) {
    g_mvRun.open = OpenSide::kNone;
    return kDone;
  }
  // The close failed: the engine may still hold the dataset with its
  // writes. It is still taken for open, so that the exit step can take a
  // copy being made out of it again before the engine's last commit.
  g_mvRun.closeFailed = true;
  if (how == kHowFatal) ExitProgram(kExitDatasetClose);
  return kFailed;
}

void SettleAfterFailedClose() {
  MvRun& run = g_mvRun;
  if (!run.closeFailed || run.open == OpenSide::kNone) return;
  run.closeFailed = false;
  // Quietly: the failure was reported. A close that fails now with "not
  // open" found the dataset closed already (a commit that failed closes
  // it); one that fails otherwise leaves it open to the engine.
  if (CloseDataset(&g_program.datasetOpen, kHowReport, nullptr) == kDone ||
      EngGetLastError() == kEngFileNotOpen)
    run.open = OpenSide::kNone;
}

int UseDataset(OpenSide side, int how) {
  if (g_mvRun.open == side) return kDone;
  if (CloseOpenDataset(how) != kDone) return kFailed;
  if (OpenDataset(DatasetPath(side), &g_program.datasetOpen, g_program.strdir, nullptr,
                  g_program.user, how, StdErr) != kDone)
    return kFailed;
  g_mvRun.open = side;
  return kDone;
}
