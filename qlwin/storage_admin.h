// Administration calls of the storage code, for QLAdmin (the same declarations
// are published to programs in qlwin/qlwin_admin.h).
#pragma once

// Rebuilds the text index: empties it, then indexes every profile whose
// IndexQueueDate is not 0 (the decision UpdIndex recorded). *indexed (when
// given) receives the number indexed. 0, or -1 with a detail.
int EngRebuildTextIndex(long* indexed);

// (EngCheckStorage and EngListStrayFiles: see qlwin/qlwin_admin.h.)
