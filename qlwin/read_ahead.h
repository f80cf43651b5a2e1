// The engine's side of the view mark (qlwin/include/qlwin/qlwin_readahead.h).
#pragma once

#include <cstdint>

// Something this process did may make a read give another result: an
// operation or a group undone, a dataset opened or closed.
void ViewChanged();
// This process wrote profile doc (inserted, rewrote from or to doc, deleted).
void ViewProfileWritten(uint32_t doc);
// The profiles the walk holds read ahead, as EngWatchProfiles set them
// (low > high: none): a back end that hears which profiles another process
// wrote moves the view only when one of them is watched.
void ViewWatched(uint32_t* low, uint32_t* high);
