// Stream: where a message goes. Either one of the two screen streams
// (StdOut, StdErr: both end up on the 80 x 25 screen) or an open file.
// A null Stream* is an absent log: every writer accepts it and writes nothing.
#pragma once

#include <cstddef>
#include <cstdio>

struct Stream;

// The two screen streams. Writing to either goes through PrintMsg.
extern Stream* const StdOut;
extern Stream* const StdErr;

// True for StdOut and StdErr.
bool IsScreenStream(const Stream* s);

// Wraps an open FILE (taken over: closed by CloseStream). `name` is kept for
// messages. Returns a new file stream. OpenFileMsg (lib/report) is the usual
// way to get one.
Stream* StreamFromFile(std::FILE* file, const char* name);

// The FILE of a file stream (for reading with fgets/fread, or binary
// writes); nullptr for the screen streams and for a null stream.
// Writing to the FILE directly bypasses holding (see StreamHold).
std::FILE* StreamFile(Stream* s);

// The name given when the stream was made ("" for the screen streams).
const char* StreamName(const Stream* s);

// Writes text as it is (no formatting): screen streams via PrintMsg("%s"),
// file streams to the file, or to the hold buffer while held. Null: nothing.
void StreamWrite(Stream* s, const char* text);

// Hold mode for file streams (log lines that must not reach the disk before
// the work they report is committed):
//   StreamHold(s, true)  - from now on text written to s stays in its memory
//                          buffer.
//   StreamRelease(s)     - writes all held text to the file and flushes it
//                          (also text a gate let through); returns 0, or 200
//                          when the write failed. The stream stays held.
//   StreamDiscard(s)     - drops the held text (the work was rolled back).
//   StreamHold(s, false) - releases, then writes go straight to the file.
// Screen streams and null streams ignore all four (StreamRelease gives 0).
// CloseStream/CloseFile release held text before closing, so an owner that
// holds must commit (or discard) before it closes.
void StreamHold(Stream* s, bool hold);
int StreamRelease(Stream* s);
void StreamDiscard(Stream* s);
bool StreamIsHeld(const Stream* s);

// A hold gate: held text needs holding only while the work it reports is
// not yet safe (e.g. the engine has uncommitted writes). gate(s, ctx) is
// asked right before text is added to the held stream s:
//   true  - keep holding: the text joins the held text;
//   false - nothing needs holding now: the held text, then the new text, go
//           to the file (in order; flushed by the next StreamRelease/close).
// The gate may itself release or discard s's held text (e.g. it commits and
// a commit hook releases), but must not write to s or close it.
using StreamGate = bool (*)(Stream* s, void* ctx);

// Holds s (as StreamHold(s, true)) with a gate; StreamHold(s, true) holds
// without one (always holds), StreamHold(s, false) also drops the gate.
void StreamHold(Stream* s, StreamGate gate, void* ctx);

// Bytes of text s holds now (0 for screen, null and unheld streams).
std::size_t StreamHeldBytes(const Stream* s);

// Releases held text, closes the file and frees the stream. Returns fclose's
// result (0 on success, also for a null stream and the screen streams, which
// are never closed). CloseFile (lib/report) is the same call.
int CloseStream(Stream* s);
