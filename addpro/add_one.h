// The work for one file of a QLAddPro run: its variables, a profile
// initialised for the creator, the switch values laid over it, the insert
// with the file copied into storage, and the logs. Messages about the file
// go to the error stream (g_program.err); each file is counted once.
#pragma once

#include "lib/profile/profile_record.h"

// Adds the profile of the file `path` (native, absolute). The run always
// goes on with the next file; a file that is not added is counted failed
// after its " not added." line.
void AddOne(const char* path);

// Lays the switch values (the effective value of every field, internal)
// over a profile InitPro filled: /docnum number, name, author, type,
// custom fields, application, security, environment, revisor (and the
// revision date), with a response file the workstation's place, under
// /credate the file's date. `fileDate` is the file's date text (native).
void LayOverProfile(ProfileRecord& p, const char* const value[], const char* fileDate);
