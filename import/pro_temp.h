// ProTemp: one text-file line's profile, built from the definition and laid
// over the creator's default profile (BuildProfile), stored with its file
// and linked to its compound (StoreProfile), then reported (ReportStored).
// The line walk (imp_lines.h) runs StoreProfile inside the line's unit.
#pragma once

#include <string>

#include "lib/console/stream.h"
#include "lib/profile/profile_record.h"

// Steps 1 to 7: the template from the definition's entries (value built,
// translated, converted to the internal character set, upper-cased for
// code kinds, validated when asked, packed; a value with a character that
// has no internal form, or a path longer than the path buffer, fails its
// line), InitPro for the template's creator, the template laid over the new
// profile, author and application defaults. Writes nothing to the dataset.
// 0, or 100/200 when the line fails (its reasons on the error stream).
// The path and Comment side buffers hold the line's values afterwards.
int BuildProfile(char* const* fields, const char* line, ProfileRecord* profile);

// What became of a line's document in StoreProfile.
struct StoreResult {
  int insert = 200;             // InsPro's result: 0, 100 (stored, its comment not), 200
  bool compoundFailed = false;  // stored, but its compound link failed
  bool undo = false;            // not stored after all: the line's writes must be undone
};

// Steps 8 and 9: InsPro with the path and Comment values (flags 0), then,
// when stored and the Compound value equals the previous line's,
// CompoundDocs with the previous line's document; the previous key and
// document follow this line when it was stored. A document stored without
// a file is recorded as awaiting one; when that fails, result.undo asks the
// caller to undo the line's writes (the document would be taken for one
// whose file is gone).
StoreResult StoreProfile(ProfileRecord* profile);

// Under /del: the native path of the stored document's original when it
// is to be removed once the document is committed (a copy was stored:
// not External, a path given); "" otherwise.
std::string OriginalToRemove(const ProfileRecord& profile);

// Steps 10 to 14 for a stored line: the status line, the success log's
// "Profile %lu added[ for file %s].", the /debug lines and dump, and under
// /del the original's removal once its document is committed. In a dry run
// (nothing stored) the success log says "Profile would be added[ for file
// %s]." and nothing is removed.
void ReportStored(const ProfileRecord& profile);
