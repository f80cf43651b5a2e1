// QLCrePro: creates the document for another program's output and runs that
// program (see crepro/cre_program.cc).
#include "crepro/cre_program.h"

int main(int argc, char** argv) { return ProgramMain(kCreProgram, argc, argv); }
