/*
 * Hands the command line to ProgramMain with kAddProgram and returns its result.
 */
#include "addpro/add_program.h"

int main(int argc, char** argv) { return ProgramMain(kAddProgram, argc, argv); }
