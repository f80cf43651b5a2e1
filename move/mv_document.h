// The move of one document: MoveDoc, the routine of the document walk.
#pragma once

#include "lib/profile/profile_record.h"

// Moves document `number` from the source to the destination (see
// mv_document.cc). The source is open on entry and again on return. Always
// 0, so that the list goes on; the outcome is counted in g_mvRun.
int MoveDoc(DocNumber number, void* context);

// The exit step's part of a move cut short: a copy being made in the
// destination is deleted again, and the queued source deletions are
// carried out. Failures are reported, never end the run.
void FinishInterruptedMove();
