// QLChgPro: changes profile fields From -> To over a document list
// (see change/chg_program.cc).
#include "change/chg_program.h"

int main(int argc, char** argv) { return ProgramMain(kChgProgram, argc, argv); }
