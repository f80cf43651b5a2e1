// File handles shared with the engine, and the program's own files opened
// while the dataset is open (logs, output, input and definition files).
#pragma once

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
// Files opened for writing ("w", "a", ...) are held log streams: their text
// stays in memory and reaches the disk only right after the engine commits
// its write group (EngSetCommitHook), and at close after the final commit,
// so no log line claims work the dataset does not yet hold. Files opened for
// reading are plain.
Stream* OpenLog(const char* name, const char* mode, const char* title, int how, Stream* report);

// Writes the file's held text out (it follows the work already committed:
// the caller closes a log after its last write to the dataset, so this
// commits the engine's open group first), closes it (CloseFile) and, when a
// file was given, releases its handle. A null file does nothing.
// Returns the close result (0 for none).
int CloseLog(Stream* file);
