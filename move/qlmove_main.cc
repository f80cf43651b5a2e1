// QLMove: moves documents between datasets (see move/mv_program.cc).
#include "move/mv_program.h"

int main(int argc, char** argv) { return ProgramMain(kMoveProgram, argc, argv); }
