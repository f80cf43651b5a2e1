// QLImpPro: imports documents listed in a text file (import/imp_program.cc).
#include "import/imp_program.h"
#include "qlwin/qlwin_import.h"

int main(int argc, char** argv) {
  // An import writes many new records: fewer checkpoints of the write-ahead
  // log make them faster.
  EngUseBulkCheckpoints(1);
  return ProgramMain(kImpProgram, argc, argv);
}
