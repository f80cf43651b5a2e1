// The engine's side of the view mark (qlwin/include/qlwin/qlwin_readahead.h).
#pragma once

#include <cstdint>

// Something this process did may make a read give another result: an
// operation or a group undone, a dataset opened or closed.
void ViewChanged();
// This process wrote profile doc (inserted, rewrote from or to doc, deleted).
void ViewProfileWritten(uint32_t doc);
