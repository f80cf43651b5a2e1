// Writing a changed profile back, moving the document file and the files of
// all its older versions when its Location or File changed.
//
// Guarantee: a successful UpdPro leaves the document's files only in the new
// place, the profile and current version record written; a failed UpdPro
// leaves them only in the old place, the profile and version records as
// before (as far as the engine's delete requests succeed). The profile is
// written only after every file copy succeeded; the old files are deleted
// only after the profile was written.
#pragma once

#include <string>

#include "lib/console/stream.h"
#include "lib/docfiles/copied_file_list.h"
#include "lib/docfiles/version_record.h"
#include "lib/profile/profile_record.h"

// UpdPro option: show every file moved on the status line.
constexpr int kUpdProShowMoves = 2;

// What one UpdPro call remembers for its roll-back: the version files copied
// into the new Location, and the old file name of the current version record
// once ChangeVersionFileName rewrote it.
struct UpdProWork {
  CopiedFileList copied;
  bool versionRenamed = false;
  std::string oldVersionFile;
};

// Writes `changed` over `old` (QL_update on table 0).
// Not External: EngBuildDocPath rebuilds changed's Location and File (so
// `changed` is altered), and a changed Location gets its directory created.
// Internal with a changed Location or File: the file is checked not to exist
// yet ("Error: File (%s%s) already exists in new location." +
// "     Document %ld not moved!", nothing changed), copied with OAM operation
// 22, the older versions' files copied (changed Location) or the current
// version record renamed (changed File only); then the profile is written;
// then (type or application changed) indexing re-evaluated with UpdIndex
// mode 2, and the old files deleted. Any failure after the first copy rolls
// back. Options: kUpdProShowMoves. Returns 0 or 200.
int UpdPro(const ProfileRecord& old, ProfileRecord& changed, int options, Stream* err);

// Copies the file of every version of profile's document except the current
// one from oldLocation to profile's Location (OAM operation 22), adding each
// name to work->copied, and renames the current version's record to the
// profile's File. On failure every copy made here is deleted again (and the
// current version record, when renamed here, restored); 200. Else 0.
// A null work uses a private list (the copies are then not tracked after
// success).
int MoveVersionFiles(const ProfileRecord& profile, const char* oldLocation, int options,
                     Stream* err, UpdProWork* work = nullptr);

// Replaces the file name of a version record with newName (at most 68
// characters) by QL_update on table 15. Without a record, reads the record
// of profile's DocNumber and VersionNumber: not found gives "Can't find
// version record for current version.  (Doc: %lu Ver: %u)" and 100. Write
// failure: "Error changing file name in last version record of doc: %ld."
// and 200. On success the old name is remembered in *work (when given) for
// the roll-back; 0.
int ChangeVersionFileName(const VersionRecord* record, const char* newName,
                          const ProfileRecord* profile, Stream* err,
                          UpdProWork* work = nullptr);
