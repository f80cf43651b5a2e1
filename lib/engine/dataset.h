// The dataset connection: finding the dataset and the strings file, opening
// and closing the dataset, the control record, profiles by number, a user's
// screen definition. Including this header gives the whole connection layer
// (strings, conversion, engine errors, file handles).
//
// Routines marked ENDS THE RUN stop the program through FatalMsg or
// ExitProgram (lib/console) with the exit code they name; the exit sequence
// (exit handlers: logs, dataset) runs first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/console/stream.h"
#include "lib/engine/charset.h"
#include "lib/engine/dry_run.h"
#include "lib/engine/engine_error.h"
#include "lib/engine/file_handles.h"
#include "lib/engine/product_strings.h"

// Size of the data path, strings path and user name buffers (the DATA,
// STRDIR and USER switch values): 139 characters and the end.
constexpr std::size_t kDatasetPathSize = 140;

// The strings file's name.
constexpr const char* kStringsFileName = "QUILLON.CTX";

// The datapath file's name, looked for in the program's directory.
constexpr const char* kDataPathFileName = "datapath";

// `how` values (the same as OpenFileMsg's, lib/report).
constexpr int kHowFatal = 3;        // failure ENDS THE RUN
constexpr int kHowReport = 0x8000;  // failure reported, 200 returned

// Called by the program skeleton's start-up (lib/program). Buffers are
// kDatasetPathSize bytes.
//  1. empty data_path: FindDataPath (ENDS THE RUN with 8 when none);
//  2. FindStrings (ENDS THE RUN with 5 when not found);
//  3. data path, strings path, personal strings path (the list ends at the
//     first nullptr) and then the user name converted to internal in place;
//  4. with an open indicator: OpenDataset(how 3, standard error) - ENDS THE
//     RUN with 8 when it does not open; *open_indicator = true when open.
// Also installs the group-commit wiring: the console's before-wait hook
// commits the engine's open write group (EngCommit) before the program waits
// for the user.
void ConnectDataset(const char* program_path, char* data_path, char* strings_path,
                    char* personal_strings_path, bool* open_indicator, char* user_name);

// data_path := the first line of the file "datapath" in the directory of
// program_path, with trailing control characters and bytes that end no
// native character removed (trailing blanks stay). No file or an empty path:
// PrintMsg "/data switch was not specified and could not find the file
// 'datapath'\n in the directory %s\n" and ENDS THE RUN with exit code 8. A
// path longer than 139 bytes, or one holding a NUL byte, is refused the same
// way (exit code 8, a message of its own) rather than cut to another path.
void FindDataPath(const char* program_path, char* data_path);

// Fills strings_path with the full name of the strings file:
//  - given (not empty): its last component is QUILLON.CTX (any case) or it is
//    taken as a directory and "/QUILLON.CTX" is appended; the file must exist;
//  - empty: QUILLON.CTX in the program's directory, else FindOnPath (current
//    directory, then each PATH directory), else InstalledStringsFile.
// Not found: ENDS THE RUN with "ERROR: Couldn't find QL strings file (%s).\n"
// (FatalMsg on standard error, exit code 5).
void FindStrings(const char* program_path, char* strings_path);

// The strings file of the installation the program belongs to, the last
// place looked at: share/quillon/QUILLON.CTX beside the bin directory that
// holds the program, its symbolic links followed (/usr/share/quillon/ for
// /usr/bin/QLChgPro). "" when the program's directory is not known. The
// file need not exist.
std::string InstalledStringsFile(const char* program_path);

// Looks for `name` in the current directory, then in each directory of the
// PATH environment variable, in order. Found: out (kDatasetPathSize bytes)
// holds its path, result 0. Not found: out is "", result 200.
int FindOnPath(char* out, const char* name);

// EngOpenDataset (in a dry run then EngSetReadOnly, lib/engine/dry_run.h).
// 0: *open_indicator = true (when given), result 0.
// Otherwise on `stream` (LogMsg): "ERROR: trying to open dataset %s",
// "       QL string file was %s.", when given "       Personal string file
// was %s." and, when not empty, "       User name was %s." (native), the
// engine error; how 3 ENDS THE RUN with exit code 8, else result 200.
int OpenDataset(const char* data_path, bool* open_indicator, const char* strings_path,
                const char* personal_strings_path, const char* user_name, int how,
                Stream* stream);

// Drops the control record, EngCloseDataset (which commits the open write
// group), *open_indicator = false. Failure: "Error closing the dataset." and
// the engine error on `stream`; how 3 ENDS THE RUN with exit code 7, else
// result 200. Held log text is released after the final commit.
int CloseDataset(bool* open_indicator, int how, Stream* stream);

// The exit handlers' last call: when *open_indicator (given and true),
// CloseDataset(how 0x8000, standard error); then EngShutdown(2), whose
// result is returned. A failed close or shutdown ("Error closing the
// dataset." and the engine error on standard error) ends the run with exit
// code 7 once the remaining exit handlers have run.
int EndDataset(bool* open_indicator);

// A safe point of a run that writes (ReadProfile calls it before every
// document of a walk): when the engine could not commit a write group since
// the run began (a full disk, an I/O error; also a commit it made in the
// background) ENDS THE RUN: "Error committing changes to the dataset.", the
// engine error and "Program aborted." on `stream` (standard error when
// null), exit code 7. The undone group's held log lines are dropped already.
// Later failed commits (at a wait for the user, at close or exit) end the run
// the same way; nothing the engine could not keep is ever reported as done.
void StopIfWorkLost(Stream* stream);

// Rolls back the open engine batch (EngBeginBatch, qlwin/qlwin_admin.h)
// because the program decided so: its writes go, the held log text about
// them is dropped as for any undone group, but the run does not count them
// as lost work (no exit code 7: nothing the program wanted was lost).
// EngEndBatch(0)'s result.
int RollBackBatch();

// The dataset's 395-byte control record, read once and kept until
// CloseDataset; every later call returns the same buffer.
// ENDS THE RUN: "Out of memory.  Can't Read Control file.\n" (code 4) or
// "ERROR: Can't read control file.\n" and the engine error (code 9).
const unsigned char* ReadControl();

// StopIfWorkLost(stream) before and after the read (a walk stops at the
// document after a lost write group, also one its timer lost). Zero-fills
// the 573-byte profile buffer, puts `number` in, EngGetEqual table 0 key 1.
// 0 when found. Otherwise, with a stream, "Error reading
// profile for document %lu." and the engine error; buffer zero-filled;
// result 200.
int ReadProfile(uint32_t number, void* profile, Stream* stream);

// Reads the user `user_code` (internal, at most 8 characters, normalised)
// and then that user's screen definition into `screen` (989 bytes).
// 0 on success. Failure, with a stream: "Could not find user %s." or
// "Could not find the screen definition %s." (native code) and the engine
// error; result 200.
int FindUserScreen(const char* user_code, void* screen, Stream* stream);
