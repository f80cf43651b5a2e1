// Creating documents in the open dataset: InitPro fills a fresh profile with
// the creating user's defaults; InsPro stores a filled profile with its file.
#pragma once

#include "lib/console/stream.h"
#include "lib/profile/profile_record.h"

// InitPro flag: do not draw a document number (InsPro draws it).
constexpr unsigned kInitProNoDocNumber = 0x01;

// Overwrites all 573 bytes of `profile`: the default profile of the
// creator's screen definition (zero when the user or screen is missing:
// 100), creator (normalised), datecreated = today, security string 3647,
// InUse and the reserved letter string 3631, status string 3659,
// environment string 3654 when the default has none, homeDS from the
// control record (control null: ReadControl), VersionNumber 1; unless
// kInitProNoDocNumber, DocNumber and HomeDocNumber from EngNewDocNumber
// ("Error getting new document number.": 200). An invalid creator reports
// "Creator user (%s) was invalid.  Could not initialize profile." and gives
// 100 but the profile is still stamped. Returns 0, 100 or 200.
int InitPro(ProfileRecord& profile, const unsigned char* control, const char* creator,
            unsigned flags, Stream* err);

// InsPro flags.
constexpr unsigned kInsProKeepPath = 0x01;        // keep Location/File, no EngBuildDocPath
constexpr unsigned kInsProDeleteSource = 0x02;    // after a successful insert, delete the original
constexpr unsigned kInsProKeepVersion = 0x08;     // keep VersionNumber (else 1)
constexpr unsigned kInsProKeepInUse = 0x10;       // keep InUse (else Not In Use)
constexpr unsigned kInsProReadBack = 0x20;        // after the comment, read the profile back
constexpr unsigned kInsProSourceInStorage = 0x40; // copy with OAM 22, delete original through OAM
constexpr unsigned kInsProMoveFlags = 0x59;       // what the move utility passes

// Stores `profile`: draws a number when DocNumber is 0, sets the fixed
// fields; unless the status is External builds the path (unless 0x01),
// creates the directory and copies `source` (full path in the internal
// character set, as the engine takes it; null or empty = no file) into Location + File with OAM 20 (22 under 0x40); inserts the
// record (failure: the copy is deleted again, the original always kept);
// then, when a file was copied, deletes the original under 0x02 and queues
// indexing (UpdIndex mode 1); writes a non-empty comment (locked first) and
// under 0x20 reads the profile back. On return `profile` holds the record
// as stored. Returns 0; 100 when the profile is stored but the comment or
// read-back failed; 200 when nothing (more) was stored.
int InsPro(ProfileRecord& profile, const char* source, const char* comment, unsigned flags,
           Stream* err);
