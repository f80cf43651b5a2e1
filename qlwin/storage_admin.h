// Administration calls of the storage code, for QLAdmin (the same declarations
// are published to programs in qlwin/qlwin_admin.h).
#pragma once

// Rebuilds the text index: empties it, then indexes every profile whose
// IndexQueueDate is not 0 (the decision UpdIndex recorded). *indexed (when
// given) receives the number indexed. 0, or -1 with a detail.
int EngRebuildTextIndex(long* indexed);

// Checks the document files of the open dataset: every non-External profile's
// current file and older version files must exist; every text-index entry must
// have a profile; temporary copy files left in the storage root by a crash are
// strays. report(ctx, text) once per problem (native text). Returns the number
// of problems, or -1 with a detail.
int EngCheckStorage(void (*report)(void* ctx, const char* text), void* ctx);

// Lists the files under the storage root that no profile or version record
// names (a crash between a committed profile delete and the removal of its
// files leaves such files; so does anything put there by hand).
// report(ctx, text) once per file. Returns their number, or -1 with a detail.
// Such files harm no document: QLAdmin check may show them as notes.
int EngListStrayFiles(void (*report)(void* ctx, const char* text), void* ctx);
