// Making the copy of one document in the destination: the profile with its
// file (StoreCopy), the comment, the older versions (MoveVers), and the
// move record that lets a run started again find the copy.
#pragma once

#include "lib/console/stream.h"
#include "lib/profile/profile_record.h"

// The destination is open. Unless /NoRenum draws a new number for `copy`,
// builds its path (an External document keeps its Location and File),
// refuses a file already at the new place ("Error: File (%s%s) already
// exists." and "     Document %lu not moved!") unless it holds exactly the
// source's bytes (a copy left by a move cut short), and stores the profile with
// the document file copied from the source's place (InsPro, flags 0x59).
// Every failure is reported to err. 0, or 200 when nothing was stored.
int StoreCopy(const ProfileRecord& source, ProfileRecord& copy, Stream* err);

// The destination is open and holds the new profile `doc`: marks its
// comment in use and writes `comment` (also when empty). 0, or 200 after
// " Error getting comment for profile %lu." / "Error marking comment for
// profile %lu in use." or "Error adding comment for profile %lu.".
int WriteComment(DocNumber doc, const char* comment, Stream* err);

// The destination is open: records that `copy` was made from the source's
// document (the run's source identity and `source`'s number, with its
// fingerprint); complete when nothing more is to be copied. 0, or 200 after
// "Error recording where document %lu came from." and the engine error.
int RecordMove(const ProfileRecord& copy, DocNumber sourceNumber, uint64_t fingerprint,
               bool complete, Stream* err);

// The source is closed; switches between source and destination for every
// version 1 .. VersionNumber of the source: copies each version record (an
// older one with its file, under the path the destination's rules give that
// version) to `copy`. A version without a record is skipped. The last step
// marks the move record complete. Leaves the destination open. 0, or 200
// after the step's message.
int MoveVers(const ProfileRecord& source, const ProfileRecord& copy, uint64_t fingerprint,
             Stream* err);
