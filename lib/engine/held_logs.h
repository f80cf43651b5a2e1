// Inside the connection layer: the held log streams of OpenLog.
#pragma once

// Writes the held text of every open log to its file (after a commit).
void ReleaseHeldLogs();

// Commits the engine's open write group; the commit hook then releases the
// held logs. With no dataset open there is nothing left to commit and the
// logs are released directly. 0, or the failing commit's result.
int CommitAndReleaseLogs();
