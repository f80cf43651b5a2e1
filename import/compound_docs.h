// Compounding: documents that belong together carry the same
// CompoundNumber; the import links each line's document to the previous
// line's when their Compound values are equal.
#pragma once

#include "lib/console/stream.h"
#include "lib/profile/profile_record.h"

// CompoundDocs flag: a new compound takes the first document's number
// (otherwise EngNewDocNumber draws one).
constexpr unsigned kCompoundFirstNumber = 0x01;

// Links documents first (A) and second (B) by their CompoundNumbers (cA, cB):
//   cA != 0, cB == 0: B joins A's compound;
//   cA == 0, cB != 0: A joins B's;
//   both != 0: nothing changes (even when they differ), 100, no message;
//   both 0: a new compound (first's number under kCompoundFirstNumber):
//     B is written first, then A; when A fails, B's change is backed out.
// Messages on `stream` (LogMsg), each engine failure followed by its
// engine error text: "Document number %lu not found (could not be
// compounded)", "Document number %lu not updated (could not be
// compounded)", "Could not get new document number, so could not compound
// docs", "Could update doc %lu, so could not compound docs", "Failure
// accurred, try to back out update", "Failed to backout update".
// 0 linked, 100 both in compounds already, 200 failed.
int CompoundDocs(DocNumber first, DocNumber second, unsigned flags, Stream* stream);
