// The launcher's command line and the given documents: the positional
// arguments, ReadInDoc, MakeTitle, the response file and GetDocPath.
// Routines that ENDS THE RUN say so; their messages go to the screen.
#pragma once

#include <cstdint>
#include <string>

#include "crepro/cre_state.h"
#include "lib/cmdline/numbers.h"  // ParseNumber

// What ParseArguments found wrong, and the argument it names.
enum class ArgumentError { kNone, kMissing, kDocument, kVersion };
struct ArgumentCheck {
  ArgumentError error = ArgumentError::kNone;
  const char* text = nullptr;  // the malformed number
};

// Splits the positional arguments list[1..count-1] (list[count] is null):
// doc1 ver1 [doc2 ver2] program [arguments]. The third argument is the
// second document when it is made of digits only, else the program. Fills
// the numbers, the program and the further arguments of run.
ArgumentCheck ParseArguments(int count, char** list, CreRun& run);

// ParseArguments, and on an error ENDS THE RUN with the usage text (exit
// code 1) after "Required argument(s) missing.\n", "Invalid document
// number (%s).\n" or "Invalid version number (%s).\n".
void TakeArguments(int count, char** list, CreRun& run);

// Reads the given document (number and version set) and the file name of
// that version: the profile's File for its current version, else the
// version record's. The document must be Internal. ENDS THE RUN with exit
// code 1: "Error: Can't read first profile %lu.\n", "Error: Can't read
// version %d of document %lu.\n" (with the engine error) or "Error:
// Document %lu is not Internal.\n".
void ReadInDoc(GivenDocument& doc);

// The title of the new profile or version (internal): the /name value
// (internal), " of doc. " and the first number, " ver. " and its version
// when that or the document's current version is above 1, then the same
// for the second document after " and doc. ". Not cut here.
std::string MakeTitle(const char* name, const GivenDocument& first, const GivenDocument* second);

// The response file: exactly "DO <number>" and " R" under /ret, no line end.
// A file that cannot be created is reported ("Cannot open the Reponse file:
// ...") and the run goes on without it.
void WriteResponseFile(const char* name, DocNumber doc, bool retrieve);

// Asks the OAM (operation kOamPathNew or kOamPathGiven) for the directory of
// the document's version, appends its file name and records the request in
// its slot with the matching completion call. ENDS THE RUN with exit code
// 10: "Error calling OAM to get path for doc %lu ver %d.\n" and the engine
// error.
void GetDocPath(CreRun& run, int slot, DocNumber doc, uint16_t version, const char* file,
                int operation);
