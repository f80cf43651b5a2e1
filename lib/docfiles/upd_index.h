// Whether a document belongs in the dataset's text index: decided from its
// document type's and application's index flags and its status, recorded in
// the profile's IndexQueueDate and passed on to the engine (EngIndexText).
#pragma once

#include "lib/console/stream.h"
#include "lib/profile/profile_record.h"

// Modes (read as the bit set mode + 1: 0x01 may de-index, 0x02 may index,
// 0x04 may also index Archived documents).
constexpr int kUpdIndexRemove = 0;      // de-index only (move utility)
constexpr int kUpdIndexNew = 1;         // index only (new documents, InsPro)
constexpr int kUpdIndexReevaluate = 2;  // index or de-index as the profile requires (UpdPro)

// Decides for `profile` (which must be the record as stored: the decision is
// written with QL_update against it). To index: IndexQueueDate := today,
// EngIndexText(1). To de-index: IndexQueueDate := 0, EngIndexText(0).
// Messages (only when err is given): "%s %s not found; document %ld not
// indexed." (type/application lookup) and "Error %sindexing text for
// document %ld." + engine error text. Returns 0, the engine code of a failed
// lookup, or nonzero after an indexing failure. No caller relies on it.
int UpdIndex(ProfileRecord& profile, int mode, Stream* err);
