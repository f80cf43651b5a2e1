// Switching between the source and the destination dataset.
#include "move/mv_datasets.h"

#include "lib/engine/dataset.h"
#include "lib/program/program.h"

const char* DatasetPath(OpenSide side) {
  return side == OpenSide::kDest ? g_mv.dest : g_program.data;
}

int CloseOpenDataset(int how) {
  if (g_mvRun.open == OpenSide::kNone) return kDone;
  g_mvRun.open = OpenSide::kNone;
  return CloseDataset(&g_program.datasetOpen, how, StdErr);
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
