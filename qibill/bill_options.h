// The billing library's command line: the words of the launcher's
// arguments, joined by single blanks (so a value cannot hold a blank).
//
//   /data=DATASET   the dataset directory (default: the datapath file beside
//                   the program)
//   /strdir=DIR     where the strings file QUILLON.CTX is (default: beside
//                   the program, the current directory, the PATH)
//   /o=FILE         the billing file (default billing.csv in the current
//                   directory)
//   /client=NN      custom field of the client (1-16, default 1)
//   /matter=NN      custom field of the matter (1-16, default 2)
//   /user=CODE      the user the dataset is opened as (must exist)
//
// Switch names are matched without regard to case; a value follows "=" or
// "-" ("/client-3" too), as in the other programs of the suite.
#pragma once

#include <string>

namespace bill {

struct Options {
  std::string data;
  std::string strdir;
  std::string file = "billing.csv";
  int client = 1;
  int matter = 2;
  std::string user;
};

// Fills *options from commandLine. false with the message for the user in
// *error (one line, no line end) when a word is not understood.
bool ParseOptions(const std::string& commandLine, Options* options, std::string* error);

}  // namespace bill
