// The two datasets of a move, opened one at a time (the engine keeps one
// open): the source (/data) and the destination (/dest), both with the
// run's strings file and user.
#pragma once

#include "move/mv_state.h"

// Closes the open dataset (committing it) and opens `side`; nothing when it
// is open already. how kHowFatal: a failure ENDS THE RUN (Part of the
// connection layer: exit code 7 for a close, 8 for an open); kHowReport:
// reported on standard error, result 200.
int UseDataset(OpenSide side, int how = kHowFatal);

// Closes whichever dataset is open. 0 or 200 (as CloseDataset).
int CloseOpenDataset(int how = kHowFatal);

// After a close that failed (the exit step): whether the engine still holds
// that dataset is found out (closing it quietly), so that the run's idea of
// which dataset is open is right again.
void SettleAfterFailedClose();

// The path of a side (internal).
const char* DatasetPath(OpenSide side);
