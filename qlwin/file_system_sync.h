// Flushing whole file systems: what makes files written without a sync of
// their own (copies under synchronous=NORMAL, dataset.db's log) survive a
// power loss before something that relies on them is done.
#pragma once

#include <string>
#include <vector>

// Flushes every file system that holds one of the paths (each once; a path
// that does not exist is skipped). 0, or -1 with the engine error set.
int SyncFileSystems(const std::vector<std::string>& paths);

// Makes the commits made so far and the stored copies they name survive a
// power loss, before a file they made needless is removed: nothing to do
// under synchronous=FULL (every copy and commit was synced as it was made);
// otherwise the back end's committed work made durable (on a server a synced
// commit) and the file systems of the dataset directory (dataset.db's log)
// and of the storage root flushed. 0, or -1 with the engine error set.
int MakeCommittedWorkDurable();
