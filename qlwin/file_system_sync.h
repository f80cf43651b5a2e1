// Flushing whole file systems: what makes files written without a sync of
// their own (copies under synchronous=NORMAL, dataset.db's log) survive a
// power loss before something that relies on them is done.
#pragma once

#include <string>
#include <vector>

// Flushes every file system that holds one of the paths (each once; a path
// that does not exist is skipped). 0, or -1 with the engine error set.
int SyncFileSystems(const std::vector<std::string>& paths);
