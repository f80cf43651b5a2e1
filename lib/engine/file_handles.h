// File handles shared with the engine, and the program's own files opened
// while the dataset is open (logs, output, input and definition files).
#pragma once

#include <cstddef>

#include "lib/console/stream.h"
#include "lib/report/report.h"  // OpenFileMsg's how: kOpenFatal, kOpenReport

// EngRequestHandle: the engine gives up one file handle for the program.
// On refusal ENDS THE RUN: on standard output
// "RequestHandle() - error Requesting a file handle.", the engine error,
// "Program aborted.", exit code 7.
void RequestHandle();

// EngReleaseHandle: the handle goes back to the engine. On refusal ENDS THE
// RUN the same way with
// "ReleaseHandle() - error releasing a file handle back to Quillon.".
void ReleaseHandle();

// RequestHandle, then OpenFileMsg (lib/report) with the same arguments
// (`how` kOpenFatal ENDS THE RUN with exit code 2 when the file does not
// open); without a file the handle is released again. Returns the file or
// nullptr.
//
// Files opened for writing ("w", "a", ...) are held log streams: while the
// engine has uncommitted writes, their text stays in memory and reaches the
// disk only right after the engine commits (EngSetCommitHook), and at close
// after the final commit, so no log line claims work the dataset does not
// yet hold. Text written while nothing is uncommitted goes to the file at
// once. Held text that passes kHeldLogLimit bytes is written out by
// committing the open group (never between a failed engine call and its
// ReportEngError: not while EngGetLastError() is set), so held text stays
// bounded. When the engine undoes a group (a failed commit, also one of its
// timer; EngSetRollbackHook), the held text of every log is dropped with
// the work it reported. Files opened for reading are plain.
Stream* OpenLog(const char* name, const char* mode, const char* title, int how, Stream* report);

// Removes a local file (native path, RemoveFile of lib/report) once the
// engine has committed the writes made so far: at once when none are
// uncommitted, else right after their commit; never when their group is
// undone (a crash or a failed commit then leaves the file, not the loss of
// both it and the work that replaced it). For originals that a run copied
// into storage and is asked to remove.
void RemoveLocalFileAfterCommit(const char* native_path);

// OpenLog for an error log: its text goes to the file at once and is never
// dropped when the engine undoes a group. What it says are failures, which
// hold whatever becomes of the work around them (a full disk undoes the
// group and must not take the messages about the copies that failed with
// it). Closed with CloseLog.
Stream* OpenErrorLog(const char* name, const char* mode, const char* title, int how,
                     Stream* report);

// Held log text beyond this many bytes is committed out (see OpenLog).
constexpr std::size_t kHeldLogLimit = 64 * 1024;

// Writes the file's held text out (it follows the work already committed:
// the caller closes a log after its last write to the dataset, so this
// commits the engine's open group first), closes it (CloseFile) and, when a
// file was given, releases its handle. A null file does nothing.
// Returns the close result (0 for none).
int CloseLog(Stream* file);
