// Engine calls for dataset administration (QLAdmin), beyond the ordinal table.
// Same result convention as qlwin.h: 0, or -1 with the detail in
// EngGetLastError() (texts of -22 in EngGetErrorText).
#pragma once

#include <cstddef>
#include <cstdint>

// Creates a new dataset in directory dir (internal character set, like the
// data path of EngOpenDataset) (created when missing; it must not
// hold a dataset already: -1/-22 with the text): dataset.db with every engine table,
// the storage root dir/storage, and the control record (395 bytes, or a
// zero record when control is null). Does not open it.
int EngCreateDataset(const char* dir, const void* control);
// The same for a dataset whose tables live on a PostgreSQL server: conninfo
// is a libpq connection string (keywords or a URI) that must not hold a
// password (libpq's password file and the server's own authentication
// apply). dir receives the storage root and the file dataset.pg, which names
// the server and the dataset's schema there (made new, one per dataset).
// Every engine call then works on the dataset as on one in dataset.db.
int EngCreateServerDataset(const char* dir, const void* control, const char* conninfo);

// Engine settings of the open dataset, by name (text values):
//   storage_root   directory of the document files; relative to the dataset
//                  directory unless absolute. Default "storage".
//   location_rule  path rule for Location (syntax: qlwin/docpath_rule.h).
//                  Default "{type}/{docnum/1000}".
//   file_rule      path rule for File. Default "{docnum:08}.{version:03}".
//   commit         "group" (default): writes gathered into groups;
//                  "operation": every write operation commits on its own.
//   synchronous    "NORMAL" (default) or "FULL" (survives power loss).
//   group_writes   writes per group, 1..100000, default 1000.
//   group_ms       longest age of a group in milliseconds, 1..3600000, default 250.
// EngGetSetting copies the value (or the default) into out; -1/-3 for an
// unknown name. EngSetSetting checks the value (-1/-3 when it is not valid)
// and stores it; commit and synchronous take effect at once.
int EngGetSetting(const char* name, char* out, size_t size);
int EngSetSetting(const char* name, const char* value);

// Replaces the control record of the open dataset (395 bytes).
int EngWriteControl(const void* control);

// Inserts a record exactly as given, without the engine's side effects (no
// activity record is written; a profile still advances the document-number
// counter past its number). For loading history: activity records keep
// their user and time. -1/-105 on a duplicate key.
int EngRawInsert(int table, const void* record);

// Stores a comment without edit lock and without an activity record
// (loading; an empty text removes it). The profile need not exist yet.
int EngRawPutComment(uint32_t doc, const char* text);
// The first comment of a document number greater than after: *doc and the
// text (cut to size - 1). 0, or -1/-102 when there is none (dumping).
int EngNextComment(uint32_t after, uint32_t* doc, char* text, size_t size);

// Integrity check of the open dataset: the database's own check, every key
// column against its record, record sizes. report(ctx, text) is called once
// per problem found (native text). Returns the number of problems (0 =
// clean), or -1 with a detail when the check could not run.
int EngCheckDataset(void (*report)(void* ctx, const char* text), void* ctx);

// Number of records in a table (-1 with a detail on failure).
long EngCountRecords(int table);

// Replaces the record with the same primary key as record, without the
// engine's side effects (no activity record, no comparison with a record as
// read). -1/-101 when there is none, -1/-105 when a changed key clashes.
int EngRawUpdate(int table, const void* record);

// One transaction for a whole load: every write from EngBeginBatch to
// EngEndBatch commits together (EngEndBatch(1)) or not at all
// (EngEndBatch(0)); no group commit happens in between (EngCommit is then a
// no-op). Closing the dataset or exiting inside a batch rolls it back.
// EngBeginBatch commits the open group first; -1/-3 when a batch is open.
int EngBeginBatch();
int EngEndBatch(int commit);

// Forgets the fault-injection counters and reads QL_FAULT again (tests).
void EngFaultReset();

// Rebuilds the text index: empties it, then indexes every profile whose IndexQueueDate is
// not 0 (the decision UpdIndex recorded). *indexed (when given) receives the number indexed.
// 0, or -1 with a detail.
int EngRebuildTextIndex(long* indexed);
// Checks the document files of the open dataset: every non-External profile's current file
// and older version files must exist inside the storage root; every text-index entry must have
// a profile. report(ctx, text) once per problem (native text). Returns the number of problems,
// or -1 with a detail.
int EngCheckStorage(void (*report)(void* ctx, const char* text), void* ctx);

// The stray files below the storage root: files (and symbolic links) that no profile or
// version record names, as committed: copies of undone work, old files whose removal a crash
// cut short, temporary copy files of an interrupted run, anything put there by hand. They harm
// no document. report(ctx, path, why) once per file: path as it is on disk (what
// EngCallOam's delete takes), why a short text ("no profile or version names it").
// Returns their number, or -1 with a detail (nothing is listed that is not known to be a
// stray: a failed look-up stops the walk).
int EngListStrayFiles(void (*report)(void* ctx, const char* path, const char* why), void* ctx);

// ---------------------------------------------------------------- for billing
// Activity records in the order they were stored. A position is the record's
// place in that order: positions grow with every record stored (writers take
// turns, so a record committed later never gets a position below one already
// visible). Activity is history and nothing in the suite deletes it; an
// EngDelete of the newest record would let the next one take its position.
// Fills positions[i] and records + 48 * i with up to max records stored
// after position after, in order. Returns how many (0: none after it), or -1 with a detail.
int EngReadStoredActivity(int64_t after, int max, int64_t* positions, void* records);

// State a program keeps in the dataset between its runs (billing progress),
// one text per name. EngGetProgramState copies it into out (size bytes):
// 0, -1/-101 when the name has none, -1/-3 when it does not fit.
// EngPutProgramState stores value when the stored text still equals
// expected (null: the name has none yet), else -1/-110 and nothing is
// written; so two runs of a program never both think they moved the state
// on. It commits the open write group first, then commits the new value on
// its own and durably (synced to disk even under synchronous=NORMAL): when it
// returns 0 the value survives a crash or a power loss. Not inside a batch
// (-1/-3).
int EngGetProgramState(const char* name, char* out, size_t size);
int EngPutProgramState(const char* name, const char* expected, const char* value);
