// Inside the connection layer: what the run knows of writes the engine could
// not keep (a write group that did not commit: a full disk, an I/O error,
// also a commit of the engine's timer or the final one at close), so that
// the run ends with exit code 7 and never reports lost work as done.
#pragma once

#include "lib/console/stream.h"

// The engine undid a group of finished writes (its rollback hook). The
// engine's last error, when set, is the failure that undid it.
void NoteGroupUndone();

// A commit asked for (EngCommit) failed with rc; the last error is its detail.
void NoteCommitFailure(int rc);

// A failed close of the dataset has been reported on its own: its report
// stands for the lost work's too. The run still ends with exit code 7.
void NoteCloseFailureReported();

// True once work has been lost in this run.
bool WorkLost();

// The last exit handler's part: when work was lost, the report (once) on
// standard error and exit code 7 (ExitProgram, so the newest code wins).
void ExitIfWorkLost();
