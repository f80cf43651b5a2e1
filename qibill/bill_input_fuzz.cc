// Fuzz target: the billing library's two parsers of outside text, the
// command line (ParseOptions) and the billing record read from the dataset
// (DecodeState). The first byte picks which. Accepted options are in range;
// a decoded record encodes to a text that decodes to the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "qibill/bill_options.h"
#include "qibill/bill_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) {
    bill::Options o;
    std::string error;
    if (bill::ParseOptions(text, &o, &error)) {
      if (o.client < 1 || o.client > 16 || o.matter < 1 || o.matter > 16 || o.file.empty()) std::abort();
    } else if (error.empty()) {
      std::abort();
    }
    return 0;
  }
  bill::State s;
  if (!bill::DecodeState(text, &s)) return 0;
  bill::State again;
  if (!bill::DecodeState(bill::EncodeState(s), &again)) std::abort();
  if (again.writing != s.writing || again.position != s.position || again.size != s.size ||
      again.limit != s.limit || again.file != s.file)
    std::abort();
  return 0;
}
