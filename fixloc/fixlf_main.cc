// QLFixLF: corrects the Location and File fields of profiles (see
// fixloc/fix_program.cc).
#include "fixloc/fix_program.h"

int main(int argc, char** argv) { return ProgramMain(kFixProgram, argc, argv); }
