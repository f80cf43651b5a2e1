// Deleting documents: DelDoc (a document from the open dataset, with its
// comment, versions, index entry and files, which the engine's delete
// takes along), and the source deletions of the moved documents, which wait
// until the destination's copies are committed durably.
#pragma once

#include <cstdint>

#include "lib/console/stream.h"
#include "lib/profile/profile_record.h"
#include "move/mv_state.h"

// Deletes document `number` from the open dataset: de-indexes it first when
// it is queued for indexing and Internal (UpdIndex mode 0), then EngDelete.
// With a fingerprint (not 0) the document must still be the one that was
// copied: a changed one is not deleted ("Document %lu changed in the source
// while it was moved; it stays there."; the caller takes the copy out of
// the destination again). Messages go to err when given: "Unable to find
// document %lu.", "Error while trying to delete document %lu." and the
// engine error. 0 or 200.
int DelDoc(DocNumber number, Stream* err, uint64_t fingerprint = 0);

// Queues the source deletion of a document whose copy is in the
// destination; the queue is carried out when it is full or old enough.
void QueueSourceDelete(DocNumber source, DocNumber copy, uint64_t fingerprint);

// True when the source document waits in the queue.
bool SourceDeletePending(DocNumber source);

// Carries out the queued deletions (when force, or when the queue is full
// or its oldest entry older than a second): a synced commit of the
// destination first ("Error making the destination's copies durable." and
// the engine error when it fails), then DelDoc of each in the source, each
// one logged as moved ("Old document number: %8lu     New document number:
// %8lu") once deleted. A document whose deletion (or the sync) failed is
// taken out of the destination again ("     Document %lu not moved!") and
// counts as failed. Leaves the source open. how: as UseDataset.
void FlushSourceDeletes(bool force, int how = kHowFatal);
