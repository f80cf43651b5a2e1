// QLImpPro: imports documents listed in a text file (import/imp_program.cc).
#include "import/imp_program.h"

int main(int argc, char** argv) { return ProgramMain(kImpProgram, argc, argv); }
