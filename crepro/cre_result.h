// The document that receives the program's result, stored before the
// program runs: a new profile (MakeNewPro) or a new version of the /ver
// document (AddNewVer with AddVer1), together with the request for its path
// (which records that its file is awaited) as one transaction: stored whole,
// or not at all.
#pragma once

#include "crepro/cre_state.h"
#include "lib/console/stream.h"

// The new profile or version and its path (slot 0 of the path-request
// table) in one transaction. ENDS THE RUN as the routines below and
// GetDocPath do, the transaction then rolled back; a commit that fails with
// their messages (exit code 1, or 10 under /ver).
void StoreNewDocument(CreRun& run);

// Fills and inserts the new profile into run.result: InitPro for the /user
// code, then type, application, author, security, title, revision date,
// environment and custom fields from the switches and the first document,
// then InsPro without a file (the program writes it). ENDS THE RUN with exit
// code 1: "Error in call to InitPro\n" or "Error: Can't insert the new third
// document.\n".
void MakeNewPro(CreRun& run);

// /ver: reads the target document, builds the title and adds the version
// (AddNewVer); run.result is then the target as stored and run.target its
// number. ENDS THE RUN: an unreadable target with "\nError %d trying to find
// document %lu specified on the /VER switch.\n " and the usage text (exit
// code 1); a version that cannot be added with "\nUnable to add another
// version to document %lu.\n" (exit code 10).
void AddVersionToTarget(CreRun& run);

// Adds a new version to document `target`: its version record (file name
// built by the path rules, in the document's Location, by `user`, dated
// today, described by `title`) and the profile's new VersionNumber and
// File, after making sure that version 1 has a record (AddVer1). Refused
// when versions are off, the document is Archived or External, or its type's
// maximum is reached. Runs inside the caller's transaction, which a failure
// must roll back (version 1 may have been added). 0, or 200 with the reason
// on `log`.
int AddNewVer(DocNumber target, const char* user, const char* title, Stream* log);

// Makes sure the document has a version record: when it has none, record 1
// ("ORIGINAL", its File, creation date and creator). 0, or 200 ("Error
// adding version record 1.\n" and the engine error when log is given).
int AddVer1(const ProfileRecord& profile, Stream* log);
