// Inside the connection layer: the held log streams of OpenLog.
#pragma once

// Writes the held text of every open log to its file (after a commit).
void ReleaseHeldLogs();

// Commits the engine's open write group; the commit hook then releases the
// held logs. With no dataset open there is nothing left to commit and the
// logs are released directly. A failed commit (its group is rolled back)
// discards the held text of every log. 0, or the failing commit's result.
int CommitAndReleaseLogs();

// Called once an engine failure has been reported (ReportEngError): when a
// held log has reached kHeldLogLimit while the failure's detail kept the
// commit back, the open group is committed now (errno is kept; the
// engine's last error, already reported, is not).
void MakeRoomInHeldLogs();

// Registers the connection layer's commit and rollback hooks with the engine
// (held logs released or dropped, pending removals, lost work noted).
void InstallEngineHooks();
