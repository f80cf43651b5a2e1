// The four requests the library makes of the engine's file-access module
// (OAM): copy, delete, file information, create directory; and the local
// file-information routine. Document files are never copied, deleted or
// inspected with the library's own file calls: the OAM keeps copies atomic
// (temporary file + rename), never writes over another file, confines them
// to the dataset's storage, and removes a file only once no committed
// record names it (a delete while the program has uncommitted writes is
// carried out after their commit).
//
// Every routine reports its failures to the error stream it is given
// (LogMsg lines, engine failures followed by ReportEngError) and none ends
// the program. Locations and files are in the internal character set.
#pragma once

#include <cstdint>

#include "lib/console/stream.h"
#include "qlwin/qlwin.h"
#include "lib/profile/profile_record.h"

// OAM operation numbers (kOamCopyIn 20, kOamCopyStorage 22, kOamDelete 6,
// kOamFileInfo 7, kOamDirInfo 8, kOamMakeDir 9) and the request blocks
// (CopyRequest, OamPathPair, FileStatusBlock) are the engine's.

// Direction word of a copy request.
constexpr int kCopyBothPaths = 0;     // source and destination given
constexpr int kCopySourceOnly = 1;    // source given; engine knows the destination
constexpr int kCopyDestOnly = -1;     // destination given; engine knows the source

// What the library hands its callers about a file (16 bytes).
constexpr uint16_t kFileKindOther = 0, kFileKindRegular = 1, kFileKindDirectory = 2;
struct FileInfo {
  uint32_t size = 0;
  PackedDate date = 0;   // modification date, local time
  uint16_t hour = 0, minute = 0, second = 0;
  uint16_t kind = kFileKindOther;
};
static_assert(sizeof(FileInfo) == 16);

// Converts a 30-byte file status block (qlwin/layout/file_status.h)
// into a FileInfo: size from bytes 14-17; the modification time in local
// time gives date, hour, minute, second; kind 1 for mode 0x8000, else 2 for
// 0x4000, else 0.
FileInfo FileInfoFromStatus(const unsigned char* status30);

// Copies a file through the OAM with `operation` (20 or 22).
// srcLoc null  -> destination-only form (direction -1, engine supplies the source
//                 from doc/version);
// dstLoc null  -> source-only form (direction 1);
// both given   -> direction 0; the paths-given flag is set only here.
// 0 on success, also when the destination held a file with exactly the
// source's bytes already (an interrupted run's copy: it is kept as the
// copy); kOamCopyTaken, without a message, when a different file holds the
// destination (nothing is copied; the caller says what that means); 200
// after "Error calling the Copy OAM.", then for direction 0
// "     Source file: %s%s" and "     Dest.  file: %s%s", else
// "     Profile: %lu  Direction: %d" and "     File: %s%s", then the engine
// error text.
constexpr int kOamCopyTaken = 201;
int OamCopy(DocNumber doc, uint16_t version, const char* srcLoc, const char* srcFile,
            const char* dstLoc, const char* dstFile, int operation, Stream* err);

// Deletes Location + File (or, with a null Location, the document's own
// file). 0 (while writes are uncommitted: the removal follows their commit),
// or 200 after "Error deleting file %s%s using OAM." and the engine error
// text (also when the file stays because a record still names it).
int OamDelete(DocNumber doc, uint16_t version, const char* loc, const char* file,
              Stream* err);

// File information of Location + File (operation 7); with a Location and a
// null or empty File, of that directory (operation 8); with no Location, of
// the document's own file. 0: obtained (converted into *out when out is
// given); 200: no such file (engine answered -1), no message; 100: other
// failure after "Error Getting File information using OAM." and the engine
// error text.
int OamFileInfo(DocNumber doc, uint16_t version, const char* loc, const char* file,
                FileInfo* out, Stream* err);

// True when loc is an absolute Location inside the dataset's storage root:
// the engine is asked for the directory's information (operation 8), which
// it refuses for a place outside the root (-1/-5); a directory that is not
// there yet counts as inside when the part of its path that exists is. A
// relative Location is never inside (it names another place from every
// working directory). No message.
bool OamLocationInStorage(DocNumber doc, uint16_t version, const char* loc);

// Creates the directory Location (and its parents) in storage; an existing
// directory is success. 0, or 200 after "Error creating directory %s using
// OAM." (native Location) and the engine error text.
int OamMakeDir(DocNumber doc, uint16_t version, const char* loc, Stream* err);

// The operating system's status of a local (native) path, converted into
// *out when out is given. 0, or 200 when the path does not exist. No message.
int LocalFileInfo(const char* path, FileInfo* out);
