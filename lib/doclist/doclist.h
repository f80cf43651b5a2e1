// Document Specification Lists: the positional arguments of the change,
// print, move and fix-location programs (numbers, ranges, files of numbers,
// QuickSeek search strings, the user's work list, compound documents),
// expanded in the order given into document numbers for a routine.
#pragma once

#include <cstdint>
#include "lib/console/stream.h"

#include "lib/profile/profile_record.h"

// Result of a walk that handed no document to the routine at all.
constexpr int NoDocuments = 512;
// Result of an item refused (unbalanced or too long search string).
constexpr int kListItemRefused = 200;

constexpr int kRangeBatch = 100;          // numbers collected per range batch
constexpr int kSearchTextMax = 160;       // a search text holds fewer characters
constexpr int kSearchMaxHits = 16300;
constexpr int kWorkListEntries = 20;      // at bytes 172-251 of the user record
constexpr int kDocListLineMax = 255;      // characters read per file line

// ListFilterFlags for ProcessDocumentList.
enum ListFilterFlags : uint16_t {
  LF_ASK_EXIT = 0x001,        // CheckAbort before each document
  LF_SHOW_STATUS = 0x002,     // "Doc: %8lu" on the status line
  LF_INTERNAL = 0x004,        // accept status Internal
  LF_ARCHIVED = 0x008,        // accept status Archived
  LF_EXTERNAL = 0x010,        // accept status External
  LF_CHECKED_OUT = 0x020,     // accept Checked Out
  LF_IN_USE = 0x040,          // accept In Use
  LF_NOT_IN_USE = 0x080,      // accept Not In Use
  LF_REPORT_REFUSED = 0x100,  // report each refused document to the error stream
};

// Routine of ExpandDocumentList: 0 = go on.
using DocumentRoutine = int (*)(DocNumber doc, void* context);
// Routine of ProcessDocumentList: gets the profile as read; it may change it
// and write it back. 0 = go on.
using ProfileRoutine = int (*)(ProfileRecord* profile, void* context);

// How an item of the list is read, by the first rule that fits.
enum class DocListItemKind {
  Search,    // begins with "("
  WorkList,  // "WL", any case
  Compound,  // begins with "CD", any case; a document number follows
  File,      // holds a character other than a digit or "-"
  Range,     // holds "-"
  Number,    // anything else
};
DocListItemKind ClassifyDocListItem(const char* item);

// Walks `items` (native texts, ended by a null or an empty entry) in order
// and calls routine(doc, context) for each document number they name.
// Every item refused (a bad number or range, an unreadable file, a failed
// search, an unknown work-list user, a CD of no document) is counted with
// CountRefusedItem (lib/report/tally.h).
// `userCode` (internal; may be null) names the work list of "WL". All
// messages go to `err`. Numbers, ranges and files stop at a non-zero routine
// result; searches, work lists and compound documents hand every document
// to the routine. After each item the walk goes on while the item's result
// is 0. Result: that of the last item handled, or NoDocuments when no
// document was handed to the routine. A range holds at most one batch of
// 100 numbers at a time, collected before the routine runs, so the routine
// may write profiles.
int ExpandDocumentList(const char* const* items, DocumentRoutine routine,
                       void* context, const char* userCode, Stream* err);

// ExpandDocumentList with a routine that reads each profile (ReadProfile;
// unreadable: message, skipped; a range hands on the profiles its batch
// read with one cursor, unless the dataset may have changed since, so the
// table's cursor is not on the profile the routine gets), polls CheckAbort (LF_ASK_EXIT), filters by
// status and in-use letter (strings 3659, 3661, 3660, 3631, 3630, 3662 read
// at each call; refused documents reported with LF_REPORT_REFUSED), shows
// "Doc: %8lu" (LF_SHOW_STATUS) and calls routine(profile, context). Every
// document is counted once (lib/report/tally.h): unreadable as failed,
// refused by the filter as passed over, else as the routine counts it (done
// when it counts nothing). Result
// as the expansion's, NoDocuments when no document passed the filter and the
// expansion gave 0.
int ProcessDocumentList(const char* const* items, ProfileRoutine routine,
                        void* context, unsigned flags, const char* userCode,
                        Stream* err);
