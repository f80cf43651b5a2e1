// The sources QLAddPro /del removes, recorded in the dataset. A source goes
// once the profile holding its copy is committed; a kill between that
// commit and the removal would leave it, and a rerun would add it a second
// time. So each removal is written in one unit with its document: a run
// started after a crash removes the sources whose documents are committed
// (those that are still the file their document holds), then forgets the
// records; a run that ends normally forgets its own.
#pragma once

#include <cstdint>

#include "lib/profile/profile_record.h"

// Start-up: the removals an earlier run recorded but did not live to make
// are made now (said on the screen and in the success log), then forgotten.
// ENDS THE RUN (exit code 9) when the records cannot be read.
void FinishEarlierRemovals();

// Opens the unit of one document's writes. False (reported) when it cannot
// begin: the file is not added.
bool BeginDocumentUnit();

// Records, in the open unit, that `source` (native) goes once document `p`
// is committed. False (reported) when it cannot be recorded.
bool RecordRemoval(const ProfileRecord& p, const char* source);

// Ends the unit: keep its writes, or undo them (and take back the copy of
// `undoneCopy`'s file, which nothing names then). A commit made at its end
// that fails loses the group, and an undo that fails leaves the unit to the
// close: either ENDS THE RUN (exit code 7).
void EndDocumentUnit(bool keep, const ProfileRecord* undoneCopy);

// The normal end of a run under /del: commits (the last sources go), then
// forgets the run's records.
void ForgetRemovals();

// True when `pattern` (a file template, native) matches a source that
// FinishEarlierRemovals removed: a template that matches no file then is
// not refused, its files were added by the earlier run.
bool FinishedByEarlierRun(const char* pattern);
