// QLPrnPro: prints the profiles of a Document Specification List as pages
// laid out by the user's profile screen, or as two-line summaries, with
// their comments, version histories and activity logs.
#include "print/prn_program.h"

int main(int argc, char** argv) { return ProgramMain(kPrnProgram, argc, argv); }
