// Files the OAM has handed out a path for and that are not stored yet.
//
// Path request 1 gives a program the place where a new document's (or a
// new version's) file is to be written; until the program has written it
// and completion 3 has taken it, the document rightly has no file. The
// request records (document, version) here, in the same write group as
// the caller's other writes; completion 3 removes the record once the file
// is there. So an integrity check tells a document whose file has not come
// yet (a program that failed, or a launcher killed while it waited) from one
// whose stored file is gone.
//
// Table awaited_files (id INTEGER PRIMARY KEY), id = document << 16 | version,
// made at open when missing (older datasets have none).
#pragma once

#include <cstdint>

// Creates the table when missing. 0 or -1.
int AwaitedFilesCreateSchema();

// Inside a write operation: (doc, version) waits for its file. 0 or -1.
int AwaitFile(uint32_t doc, int version);
// Inside a write operation: (doc, version) has its file. 0 or -1.
int AwaitedFileStored(uint32_t doc, int version);

// True when (doc, version) waits for its file.
bool FileAwaited(uint32_t doc, int version);
