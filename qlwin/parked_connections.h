// Connections kept ready after a close, for the next open of the same
// dataset. A program that moves documents between two datasets closes one
// and opens the other for every step; opening SQLite anew each time (the
// schema parsed, every statement prepared again) would cost more than the
// step itself. So EngCloseDataset commits, releases the comment locks and
// forgets the open dataset's state as always, but keeps the back end's
// connection and its prepared statements; EngOpenDataset of the same
// dataset file takes it back and does the rest of an open (format mark,
// settings, user, storage session) as for a fresh connection.
//
// What a program sees is exactly a close and an open: everything was
// committed at the close, no transaction, cursor, lock or snapshot outlives
// it (the connection holds none while parked), and the settings, control
// record and path rules are read again at the open. A dataset file replaced
// meanwhile (another file at the path) is opened fresh.
#pragma once

#include <sys/stat.h>

#include <string>

struct Engine;

// Parks the connection of e, which is being closed (committed, no
// transaction open, statements reset). False when it cannot be kept (or
// the program did not ask for it, EngKeepClosedConnections): the caller
// closes it then. The oldest parked connection is closed when more
// than two are kept.
bool ParkConnection(Engine* e);

// The parked connection of the dataset file dbpath (directory dir), when
// one is kept and the path still names the file it was opened on; it is
// no longer parked. Null otherwise (a stale one is closed).
Engine* TakeParkedConnection(const std::string& dir, const std::string& dbpath);

// Remembers which file e's connection was opened on (a fresh open).
void NoteConnectionFile(Engine* e, const std::string& dbpath);

// Closes e's connection for good and frees e.
void CloseConnection(Engine* e);

// A stored file of a parked dataset opened for reading, as
// StorageRoot::OpenStoredFile does for the open one: inside that dataset's
// storage root, no symbolic link followed out of it. For copies between
// storages (a move reads the source's files while the destination is
// open). kStorageOutsideRoot when no parked dataset's storage holds it.
int OpenParkedStoredFile(const std::string& path, int* fd);
// The status of such a file (as StorageRoot::StatStored of a file).
int StatParkedStoredFile(const std::string& path, struct stat* st);

// Closes every parked connection (the program's end, and before a fork:
// no connection may cross it).
void CloseParkedConnections();

// How many connections are parked (for tests).
int ParkedConnectionCount();
