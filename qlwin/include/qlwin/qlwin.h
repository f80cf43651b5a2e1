// The engine QLWIN: every operation of its ordinal table as a free function.
//
// Results: 0 done; -1 failed with a detail code (EngGetLastError, also left
// in errno); other negative codes are errors of their own (-3 bad search
// string, -19 too many hits, ...). Key fields are set in the record buffer
// before a read. Every text passed in or out is in the internal character
// set (Windows-1252). Record buffers hold at least the table's record size
// (qlwin/layout/*.h).
//
// Cursors: each table has one cursor (key number, key bytes, row). A read
// that finds a record leaves the cursor on it; EngGetNext/EngGetPrev move
// from the cursor in the order of the key they are given, one indexed seek
// each. Key order is byte order of the key fields: integers as unsigned
// numbers, texts bytewise (codes are normalised upper-case by the callers);
// duplicates of a key follow each other in the order of key 2 of table 0 in
// DocNumber order, elsewhere in the order written.
//
// Writes are grouped into transactions (at most 1000 writes or 250 ms per
// group); every single operation is atomic, a killed process loses at most
// its last group, never half an operation.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------- tables
constexpr int kTabProfile = 0;        // 573 bytes; key 1 DocNumber, key 2 CompoundNumber
constexpr int kTabUser = 2;           // 252; key 1 code
constexpr int kTabApplication = 3;    // 505; key 1 code
constexpr int kTabDocType = 4;        // 127; key 1 code
constexpr int kTabCustomLookup = 5;   // 140; key 1 (field, qualifier, value), key 3 (field, value, qualifier)
constexpr int kTabScreenAccess = 7;   // 101; key 1 code
constexpr int kTabSecurity = 8;       // 115; key 1 code
constexpr int kTabWorkstation = 10;   // 264; key 1 ID
constexpr int kTabVersion = 15;       // 159; key 1 (DocNumber, version)
constexpr int kTabDataset = 16;       // 96;  key 2 code (no key 1)
constexpr int kTabScreen = 20;        // 989; key 1 code
constexpr int kTabActivity = 21;      // 48;  key 1 (DocNumber, time), duplicates

constexpr int kControlSize = 395;

// ---------------------------------------------------------------- results
constexpr int kEngOk = 0;
constexpr int kEngWarning = 100;
constexpr int kEngFail = 200;
constexpr int kEngError = -1;  // detail code in EngGetLastError() and errno

// Engine error codes (details after -1, or results of their own).
constexpr int kEngGeneral = -1;               // "General error"
constexpr int kEngNoMemory = -2;              // "No memory available"
constexpr int kEngInvalidParam = -3;          // "Invalid parameter" (also a bad QuickSeek string)
constexpr int kEngUndefinedGroup = -4;        // "Undefined security group"
constexpr int kEngNoAccess = -5;              // "User may not directly access file"
constexpr int kEngLockError = -6;             // "Locking error" (dataset busy beyond the wait)
constexpr int kEngDatabaseError = -7;         // "Database error"
constexpr int kEngDataError = -9;             // "Data error" (damaged dataset file)
constexpr int kEngServerError = -10;          // "Error accessing data server"
constexpr int kEngControlError = -11;         // "Error getting control information"
constexpr int kEngCircularLocation = -12;     // "Locations segments are circular"
constexpr int kEngTransportError = -13;       // "Error opening transport connection"
constexpr int kEngSearchNotFreed = -14;       // "The search references were not freed"
constexpr int kEngStringsError = -15;         // "Error initializing strings"
constexpr int kEngCommentInUse = -16;         // "Comment in use" (another process holds the edit lock)
constexpr int kEngCommentPrevious = -17;      // "Got previous comment for edit" (this process already holds it)
constexpr int kEngCommentWrong = -18;         // "Tried to put wrong comment" (no edit lock held)
constexpr int kEngTooManyHits = -19;          // "Too many search hits"
constexpr int kEngUserStringsMissing = -20;   // "User's strings file not found"
constexpr int kEngQuickSeekUnavailable = -21; // "Quick Seek functions not available"
constexpr int kEngOwnText = -22;              // the engine's own text: EngGetErrorText
constexpr int kEngServerPaused = -23;         // "Server paused"
constexpr int kEngNullHandle = -24;           // "Null memory handle (out of memory)"

// Record-access detail codes.
constexpr int kEngNotFound = -101;            // "Record not found"
constexpr int kEngNoPrior = -102;             // "No prior record for this request"
constexpr int kEngNoNext = -102;              //   = no next record (EngGetNext/EngGetGreater at the end)
constexpr int kEngEndOfFile = -103;           // "End of file"
constexpr int kEngBeginningOfFile = -104;     // "Beginning of file" (EngGetPrev at the start)
constexpr int kEngDuplicateKey = -105;        // "Primary key already exists"
constexpr int kEngOutOfMemory = -106;         // "Out of memory"
constexpr int kEngIoError = -107;             // "I/O error"
constexpr int kEngFileMissing = -108;         // "File does not exist" (no dataset at the path)
constexpr int kEngMaxFiles = -109;            // "Max files exceeded" (file-handle limit)
constexpr int kEngChangedByOther = -110;      // "Record changed by another user"
constexpr int kEngIndexCorrupt = -111;        // "Index corrupted"
constexpr int kEngFileNotOpen = -112;         // "File not open" (no dataset open)
constexpr int kEngSeekFailed = -113;          // "Seek into file failed"

// ---------------------------------------------------------------- dataset
// Opens the dataset directory dataPath (it holds dataset.db, or dataset.pg
// naming the PostgreSQL server that keeps its tables). Only one dataset
// is open at a time: a second open without a close fails (-1, -22).
// stringsFile: the strings file to load (null or empty: no strings; then
// EngGetString fails with -1/-15). personalStrings: null, or a file whose
// texts override those of stringsFile (-1/-20 when it is missing).
// user: null or empty, or a user code that must exist in table 2 (else
// -1/-101 and nothing is opened); activity records carry it.
// Errors: -1 with -108 no dataset there, -15 strings file missing, -22 a
// malformed strings line or a database failure (text in EngGetErrorText;
// also a server that cannot be reached).
// Paths are internal (Windows-1252) and converted to native for the file calls.
// After fork() the child has no dataset open (the parent's stays the
// parent's, unused); it may open its own, safely when the parent had none
// open at the fork (SQLite's rule for connections across fork).
int EngOpenDataset(const char* dataPath, const char* stringsFile, const char* personalStrings,
                   const char* user);
// Commits the open write group, releases this process's comment edit locks
// and closes the dataset. 0, or -1/-112 when none is open.
int EngCloseDataset();
// Last call of a program (how = 2): closes an open dataset, commits. 0.
int EngShutdown(int how);

// ---------------------------------------------------------------- records
// Reads the first record whose key equals the key fields of record (the
// first in duplicate order). Found: 0, record filled, cursor on it.
// Not found: -1/-101, record and cursor unchanged apart from remembering
// the sought key for EngGetGreater.
int EngGetEqual(int table, int key, void* record);
// After a failed EngGetEqual: the first record in key order after the sought
// key (of the key last used on this table, key fields taken from record).
// 0 and cursor on it, or -1/-102 when there is none.
int EngGetGreater(int table, void* record);
// The record after the cursor in the order of key (another key than the
// cursor's continues from the cursor's record). 0, or -1/-102 at the end
// (cursor stays) and -1/-102 without a cursor.
int EngGetNext(int table, int key, void* record);
// The record before the cursor. 0, or -1/-104 at the start (and without a cursor).
int EngGetPrev(int table, int key, void* record);
// The last record in the order of key. 0, or -1/-104 for an empty table.
int EngGetLast(int table, int key, void* record);

// Adds a record. 0 (cursor on the new record), -1/-105 when a unique key
// exists already. A profile (table 0) or version (15) gets an activity record.
int EngInsert(int table, const void* record);
// Deletes the record under the cursor (the last read or inserted). The cursor
// stays at its place between the neighbours: EngGetNext gives the record
// after the deleted one, EngGetPrev the one before; a second EngDelete fails
// with -1/-102. Deleting a profile also deletes its comment, version records,
// text-index entry and stored files in the same step; its activity stays.
// The files are removed once the delete is committed, and never a file that
// another document's profile or version record names: such a file stays and
// the delete returns 100 (the profile is deleted all the same) with the
// engine text (-22) naming the file and the document.
int EngDelete(int table);
// Rewrites the record whose primary key is that of asRead with changed,
// only when the stored record still equals asRead byte for byte, else
// -1/-110 (nothing written). Keys may change (-1/-105 on a clash); -1/-101
// when the record is gone. The cursor is not moved.
int QL_update(int table, const void* asRead, const void* changed);

// Draws a new document number from the dataset's counter (atomic across
// processes; never one that a profile has) and writes it to the 4 bytes at
// target, little-endian (a uint32_t, or a profile's DocNumber).
int EngNewDocNumber(void* target);

// Copies the dataset's 395-byte control record into buffer. -1/-11 when
// the dataset has none.
int EngReadControl(void* buffer);

// ---------------------------------------------------------------- errors
// The detail code of the last -1 result (0 after a success). Also in errno.
// EngConvertText, EngNormalizeKey and EngGetString leave it and errno as they
// were unless they fail themselves, so a message can be converted between a
// failed call and its report.
int EngGetLastError();
// The engine's own text of the last -22 detail into buffer (size bytes, at
// most 200 are used). Returns its length, 0 when there is none.
int EngGetErrorText(char* buffer, int size);

// ---------------------------------------------------------------- comments
// Reads the comment of document doc into buffer (at most size - 1 characters
// and a NUL; no comment = empty text). mode 1 also takes the edit lock:
// -1/-16 when another live process holds it, -1/-17 when this process
// holds it already (the text is still read). A lock of a process that has
// ended counts as free. -1/-101 when the profile does not exist.
int EngGetComment(uint32_t doc, char* buffer, int mode, int size);
// Stores text (an empty text deletes the comment) and releases the edit
// lock. This process must hold the lock (from EngGetComment mode 1):
// else -1/-18, or -1/-16 when another process holds it. Writes an activity
// record.
int EngAddComment(uint32_t doc, const char* text);

// ---------------------------------------------------------------- strings
// Copies string number into buffer (at most size - 1 characters, size <=
// 512, and a NUL). Result: its length (> 0), 0 when there is no text,
// -1/-15 when no strings are loaded.
int EngGetString(int number, char* buffer, int size);

// ---------------------------------------------------------------- text
// direction 1: native (locale) -> internal, 2: internal -> native, in
// place. A character with no form in the target becomes '?'. size: the
// buffer's size; 0 means the text may not grow beyond its present length.
// The result is cut at a character boundary. 0, or -1/-3 for a bad direction.
int EngConvertText(int direction, char* text, size_t size = 0);
// Upper-cases a code (Windows-1252 aware) and removes trailing blanks, in
// place. 0.
int EngNormalizeKey(char* code);

// ---------------------------------------------------------------- file handles
// The utility asks for a file handle before it opens a file of its own and
// gives it back afterwards. -1/-109 when the process has no handle to spare;
// EngReleaseHandle without an outstanding handle: -1/-3.
int EngRequestHandle();
int EngReleaseHandle();

// ---------------------------------------------------------------- OAM (document files)
constexpr int kOamPathNew = 1;        // params: char[140] <- directory of a new document
constexpr int kOamPathGiven = 2;      // params: char[140] <- directory of a given document
constexpr int kOamCompleteNew = 3;    // completion of request 1; params null
constexpr int kOamCompleteGiven = 5;  // completion of request 2; params null
constexpr int kOamDelete = 6;         // params: OamPathPair
constexpr int kOamFileInfo = 7;       // params: FileStatusBlock (Location + File, or the document's own file)
constexpr int kOamDirInfo = 8;        // params: FileStatusBlock (Location only)
constexpr int kOamMakeDir = 9;        // params: OamPathPair (file null)
constexpr int kOamCopyIn = 20;        // params: CopyRequest; a file from outside into storage
constexpr int kOamCopyStorage = 22;   // params: CopyRequest; within or between storages

// Copy request. direction 0: source and destination pairs; 1: source only
// (destination = the document's own place); -1: destination only (source =
// the document's own file).
struct CopyRequest {
  const char* srcLocation;
  const char* srcFile;
  const char* dstLocation;
  const char* dstFile;
  int16_t direction;
};

struct OamPathPair {
  const char* location;
  const char* file;
};

// File information: location/file in, stat out (30 bytes, layout in
// qlwin/layout/file_status.h).
struct FileStatusBlock {
  const char* location;
  const char* file;
  uint8_t stat[30];
};

// operation: kOam*; doc/version: the document the request concerns;
// params: as listed above; caller: program name or null; pathsGiven: 1 when
// the request block carries paths. 0, or -1 with a detail (-1 "no such
// file" for file information). Destinations and deletions are confined to
// the dataset's storage root.
int EngCallOam(int operation, uint32_t doc, int version, void* params, const char* caller,
               int pathsGiven);
// Fills Location and File of the profile from the dataset's path rules.
// -1 with a detail when a result does not fit its 68 characters.
int EngBuildDocPath(void* profile);

// ---------------------------------------------------------------- text index and QuickSeek
// index 1: index the document's text, 0: remove it from the index.
int EngIndexText(int index, uint32_t doc);
// Runs the QuickSeek string text; *hitList receives an engine-owned array of
// *hitCount document numbers (at most maxHits; -19 beyond). -3 for a bad
// search string, -14 when the previous hit list was not freed.
int EngSearch(int flags, int* hitCount, int maxHits, uint32_t** hitList, const char* text);
// Frees a hit list of EngSearch and sets *hitList to null.
int EngFreeSearch(uint32_t** hitList);

// ---------------------------------------------------------------- extensions (ours)
// Commits the open write group now (the console calls this before it waits
// for the user). 0, or -1 with a detail. Calls the commit hook even when
// nothing was written.
int EngCommit();
// How many writes the open group holds that are not committed yet (0 when
// no group is open or no dataset is open). At least 1 while a group that
// was undone has not yet been told through the rollback hook (see
// EngSetRollbackHook): its writes are not stored, so text about them must
// still be held. Touches neither the last error nor errno, so it may run
// between a failure and its report.
int EngPendingWrites();
// Read-only until the dataset is closed (on = 1; 0 lifts it): every later
// write of a record, comment, counter or text index entry fails, and so does
// every OAM operation that would create, copy, move or delete a file
// (-1/-22, "the dataset is open read-only ..."). Reads and file information
// work as before. What was written before is committed first. A dry run
// opens its dataset this way, so that nothing can change it. 0, or -1 with a
// detail (-112 without a dataset).
int EngSetReadOnly(int on);
// hook(ctx) is called right after every commit (also an empty one, and the
// final one of EngCloseDataset/EngShutdown), on the program's thread, so that
// logs never run ahead of the dataset. Null removes it.
void EngSetCommitHook(void (*hook)(void* ctx), void* ctx);
// hook(ctx) is called once after a group holding finished writes was undone
// (a commit that failed, also one made by the engine's timer or at the end
// of a call, the final commit of EngCloseDataset/EngShutdown/exit, a
// rolled-back batch, a group SQLite undid after an I/O error), on the
// program's thread: before the failing call returns when the program made
// it, else first thing in the next engine call, before that call commits
// anything or runs the commit hook. So text held about the lost writes can
// be dropped before any later commit lets it out. The hook must not call
// the engine; the last error and errno stay as the failure left them (the
// failure itself is still reported as before: a background commit's by the
// next EngCommit or close). Null removes it.
void EngSetRollbackHook(void (*hook)(void* ctx), void* ctx);
